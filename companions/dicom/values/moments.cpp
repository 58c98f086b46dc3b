/*
 * Brings dates and times, given as text or as numbers, into the compact forms of DA, TM and DT,
 * and checks them against the calendar and the clock. Numbers are first written out as text, so
 * both ways in end in the same parsers. A DT is taken apart into date, time and offset, which are
 * checked one by one and then joined.
 */
#include "companions/dicom/values/moments.h"

#include "companions/dicom/error.h"
#include "companions/dicom/values/ascii.h"

#include <algorithm>
#include <chrono>

namespace vorn::dicom {
namespace {

constexpr size_t kYearDigits = 4;
constexpr size_t kDateDigits = 8;
constexpr size_t kTimeDigits = 6;
constexpr size_t kFractionDigits = 6;
constexpr size_t kOffsetDigits = 4;

bool IsDigits(std::string_view text)
{
    return !text.empty() && std::ranges::all_of(text, [](char digit) { return digit >= '0' && digit <= '9'; });
}

std::string Padded(const std::string& digits, size_t width)
{
    // A number that is too wide is refused, not cut.
    Require(IsDigits(digits) && digits.size() <= width);
    return std::string(width - digits.size(), '0') + digits;
}

std::string Padded(uint32_t number, size_t width)
{
    return Padded(std::to_string(number), width);
}

// The two digits at an offset; a value may end early, and then they count as `absent`.
unsigned FieldAt(const std::string& digits, size_t offset, unsigned absent)
{
    return offset < digits.size() ? std::stoul(digits.substr(offset, 2)) : absent;
}

// YYYY[MM[DD]]
std::string DatePart(std::string text)
{
    // The order is month, day, year: "1/5/2024" becomes "20240105".
    if (const std::vector<std::string> fields = Split<char>(text, '/'); fields.size() == 3) {
        Require(fields[2].size() == kYearDigits);
        text = fields[2] + Padded(fields[0], 2) + Padded(fields[1], 2);
    }
    Require(IsDigits(text) && text.size() >= kYearDigits && text.size() <= kDateDigits && text.size() % 2 == 0);

    using namespace std::chrono;
    // A missing month or day counts as 1, so "2024" is checked as January 1, but the text returned
    // stays "2024".
    const year_month_day date(year(std::stoi(text.substr(0, kYearDigits))), month(FieldAt(text, 4, 1)),
                              day(FieldAt(text, 6, 1)));
    Require(date.ok());
    return text;
}

// HH[MM[SS[.F to .FFFFFF]]]
std::string TimePart(const std::string& text)
{
    const size_t point = text.find('.');
    std::string clock = text.substr(0, point);
    if (const std::vector<std::string> fields = Split<char>(clock, ':'); fields.size() > 1) {
        clock.clear();
        for (const std::string& field : fields)
            clock += Padded(field, 2);
    }
    Require(IsDigits(clock) && clock.size() <= kTimeDigits && clock.size() % 2 == 0);
    // A second of 60 is let through for leap seconds.
    Require(FieldAt(clock, 0, 0) <= 23 && FieldAt(clock, 2, 0) <= 59 && FieldAt(clock, 4, 0) <= 60);
    if (point == std::string::npos)
        return clock;

    const std::string fraction = text.substr(point + 1);
    // A fraction needs a clock that goes down to the seconds. Its digits beyond the sixth are cut
    // off, not rounded.
    Require(clock.size() == kTimeDigits && IsDigits(fraction));
    return clock + '.' + fraction.substr(0, kFractionDigits);
}

std::string WholeDate(const std::string& text)
{
    std::string date = DatePart(text);
    Require(date.size() == kDateDigits);
    return date;
}

// A date, perhaps a time, and perhaps an offset from UTC.
std::string DateTime(const std::string& text)
{
    // Without a sign this is the end of the text, which leaves the offset empty.
    const size_t sign = std::min(text.find_first_of("+-"), text.size());
    const std::string offset = text.substr(sign);
    Require(offset.empty() || (offset.size() == 1 + kOffsetDigits && IsDigits(offset.substr(1))));

    const std::string local = Trim(text.substr(0, sign));
    // A date with slashes has no fixed width and ends at the space; the compact one ends after
    // eight digits. When nothing follows, the date may be partial, as in "2024+0100"; before a
    // time it must be whole.
    const size_t dateEnd = local.find('/') != std::string::npos ? local.find(' ') : kDateDigits;
    if (dateEnd >= local.size())
        return DatePart(local) + offset;
    return WholeDate(local.substr(0, dateEnd)) + TimePart(Trim(local.substr(dateEnd))) + offset;
}

} // namespace

std::string FormatMoment(Vr vr, const std::string& text)
{
    Require(TraitsOf(vr).content == Content::Moment);
    return vr == vr::DA ? WholeDate(text) : vr == vr::TM ? TimePart(text) : DateTime(text);
}

std::string FormatMoment(Vr vr, const VDicomDateTime& moment)
{
    std::string text;
    if (vr != vr::TM)
        text += Padded(moment.year, kYearDigits) + Padded(moment.month, 2) + Padded(moment.day, 2);
    if (vr != vr::DA) {
        text += Padded(moment.hours, 2) + Padded(moment.minutes, 2) + Padded(moment.seconds, 2);
        if (moment.microseconds != 0)
            text += '.' + Padded(moment.microseconds, kFractionDigits);
    }
    // The fields have only been padded so far; this pass refuses a month of 13 or an hour of 24.
    return FormatMoment(vr, text);
}

} // namespace vorn::dicom
