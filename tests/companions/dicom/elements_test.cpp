/*
 * Checks the element tree of a data set: its order, its searches, its refusals and its copies.
 * Each test starts from a fresh fixture with one sequence of two items and the same tag both at
 * the top and inside an item, so that a mix-up of levels shows. Results are compared as element
 * pointers, which also proves that an operation kept an element instead of making a new one.
 */
#include "tests/companions/dicom/data_set.h"

#include <gmock/gmock.h>

namespace vorn::test {
namespace {

using testing::ElementsAre;

// Collects the elements in the order in which the interface steps through them. With sameLevel it
// starts at the first element of the level that holds `from`, not at `from` itself.
std::vector<VDicomElement*> Walk(DataSet& dataSet, VDicomElement* from = nullptr, bool sameLevel = false)
{
    std::vector<VDicomElement*> elements;
    for (VDicomElement* element = V_DicomGetFirstElement(dataSet, from, sameLevel, 1); element;
         element = V_DicomGetNextElement(dataSet, element, sameLevel, 1))
        elements.push_back(element);
    return elements;
}

// The members are initialised in the order of their declaration and each inserts into dataSet, so
// that must stay first and each parent must precede its children.
struct DicomElements : testing::Test {
    DataSet dataSet;
    VDicomElement* rows = dataSet.Set(kRows, L"480");
    VDicomElement* sequence = dataSet.Insert(kAnatomicRegions, "SQ");
    VDicomElement* secondItem = dataSet.Insert(kItem, "SQ", sequence);
    // The second item serves here as a neighbour, not as a parent, and the new item lands in front
    // of it.
    VDicomElement* firstItem = V_DicomInsertElement(dataSet, secondItem, 0, kItem, Vr("SQ"), 0, 0);
    VDicomElement* innerRows = dataSet.Set(kRows, L"64", secondItem);
    VDicomElement* code = dataSet.Set(kCodeValue, L"42", secondItem);
};

TEST_F(DicomElements, StandInTheOrderOfTheFile)
{
    // Tags decide the order, not the time of insertion: the code (0008,0100) comes before the
    // inner rows (0028,0010), though it was inserted after them.
    EXPECT_THAT(Walk(dataSet), ElementsAre(sequence, firstItem, secondItem, code, innerRows, rows));
    EXPECT_THAT(Walk(dataSet, secondItem, true), ElementsAre(firstItem, secondItem));
    EXPECT_EQ(V_DicomGetChildElement(dataSet, sequence, 1), firstItem);
    EXPECT_EQ(V_DicomGetChildElement(dataSet, firstItem, 1), nullptr);
    EXPECT_EQ(V_DicomGetLastElement(dataSet, firstItem, 1, 1), secondItem);
    EXPECT_EQ(sequence->length, V_DICOM_UNDEFINED_LENGTH);

    // A deletion returns the element that came before in the walk: the inner rows for the last
    // element, the sequence for its first item, and null for the first element of all.
    EXPECT_EQ(V_DicomDeleteElement(dataSet, rows), innerRows);
    EXPECT_EQ(V_DicomGetLastElement(dataSet, nullptr, 1, 1), innerRows);
    EXPECT_EQ(V_DicomDeleteElement(dataSet, firstItem), sequence);
    EXPECT_THAT(Walk(dataSet), ElementsAre(sequence, secondItem, code, innerRows));
    // The remaining item and its two elements go with the sequence.
    EXPECT_EQ(V_DicomDeleteElement(dataSet, sequence), nullptr);
    EXPECT_THAT(Walk(dataSet), ElementsAre());
}

TEST_F(DicomElements, ASearchOfTheWholeTreePrefersTheTopLevel)
{
    // The inner rows come earlier in the walk, so a plain walk to the first match would give the
    // wrong element.
    EXPECT_EQ(V_DicomFindFirstElement(dataSet, nullptr, kRows, 1), rows);
    EXPECT_EQ(V_DicomFindFirstElement(dataSet, nullptr, kCodeValue, 1), code);
    EXPECT_EQ(dataSet.Find(kCodeValue), nullptr);
    EXPECT_EQ(dataSet.Find(kRows, secondItem), innerRows);
}

TEST_F(DicomElements, ATagIsNeverDoubled)
{
    // Inserting a tag again gives the same element with the new VR and no content. For the
    // sequence this means that its items are gone.
    EXPECT_EQ(dataSet.Insert(kRows, "UL"), rows);
    EXPECT_EQ(rows->vr, Vr("UL"));
    EXPECT_EQ(rows->length, 0u);
    EXPECT_EQ(dataSet.Insert(kAnatomicRegions, "SQ"), sequence);
    EXPECT_THAT(Walk(dataSet), ElementsAre(sequence, rows));
}

TEST_F(DicomElements, WhatCouldNotBeSavedIsRefused)
{
    // In turn: an item outside a sequence, a plain element directly in a sequence, a child of an
    // element that is no sequence, an unknown VR, and a delimiter tag.
    EXPECT_EQ(dataSet.Insert(kItem, "SQ"), nullptr);
    EXPECT_EQ(dataSet.Insert(kRows, "US", sequence), nullptr);
    EXPECT_EQ(dataSet.Insert(kCodeValue, "SH", rows), nullptr);
    EXPECT_EQ(dataSet.Insert(kCodeValue, "??"), nullptr);
    EXPECT_EQ(dataSet.Insert(0xFFFEE0DD, "UN"), nullptr);
    EXPECT_FALSE(V_DicomSetBinaryValue(dataSet, sequence, "ab", 2));
    EXPECT_FALSE(V_DicomSetBinaryValue(dataSet, nullptr, "ab", 2));
    // The element belongs to another data set than the one that is passed.
    EXPECT_FALSE(V_DicomSetBinaryValue(DataSet(), rows, "ab", 2));
    EXPECT_EQ(V_DicomSaveDS(nullptr, L"file", 0), V_DICOM_ERROR_PARAMETER);
}

TEST_F(DicomElements, ACopyReplacesTheTargetAndStandsAlone)
{
    DataSet copy;
    copy.Set(kPatientName, L"Replaced");
    ASSERT_EQ(V_DicomCopyDS(copy, nullptr, dataSet, nullptr), V_DICOM_SUCCESS);

    // The source is inside what the copy replaces.
    ASSERT_EQ(V_DicomCopyDS(dataSet, nullptr, dataSet, secondItem), V_DICOM_SUCCESS);
    EXPECT_EQ(dataSet.Text(dataSet.Find(kRows)), L"64");

    // The six elements of the fixture, so the patient name was replaced and the later change to
    // the source did not reach the copy.
    EXPECT_EQ(Walk(copy).size(), 6u);
    EXPECT_EQ(copy.Text(copy.Find(kRows)), L"480");
    EXPECT_EQ(copy.Text(V_DicomFindFirstElement(copy, nullptr, kCodeValue, 1)), L"42");
}

} // namespace
} // namespace vorn::test
