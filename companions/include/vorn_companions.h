/*
 * The C interface of the libraries that come with the VORN DICOM Writer:
 *
 *   VXKRNU.DLL  the kernel: V_VersionInfo
 *   VXDICU.DLL  DICOM data sets: V_Dicom...
 *   VFQZRU.DLL  frame compression: fltSaveBuffer
 *
 * An application uses VXDICU.DLL to prepare a data set and hands it to the writer with SetDicomDSPtr. It must use the
 * same copy of the library as the writer does: create the writer first, then take the entry points by name from
 * GetModuleHandleW(L"VXDICU.DLL").
 *
 * A data set belongs to one thread at a time; separate data sets are independent. Element handles stay valid until the
 * element is deleted or its data set is loaded, initialised, copied over or freed. A null handle makes a call fail.
 */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef _WIN32
#define VORN_CALL __stdcall
#else
#define VORN_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- The kernel ------------------------------------------------------------------------------------------------- */

typedef struct VVersionInfo {
    char product[68];
    int32_t majorVersion;
    int32_t minorVersion;
    char reserved[36];
} VVersionInfo;

enum {
    V_VERSION_INFO_SHORT_SIZE = 108, /* the record without its last four bytes */
    V_VERSION_INFO_SIZE = 112
};

/* Fills the first `size` bytes of the record and returns 1; returns 0 for any size but the two above. */
int32_t VORN_CALL V_VersionInfo(VVersionInfo* info, uint32_t size);

/* ---- Data sets -------------------------------------------------------------------------------------------------- */

typedef struct VDicomDataSet VDicomDataSet;

/* The results of the calls that return a uint16_t. */
enum VDicomResult {
    V_DICOM_SUCCESS = 0,
    V_DICOM_ERROR_PARAMETER = 1,
    V_DICOM_ERROR_MEMORY = 2,
    V_DICOM_ERROR_OPEN = 3,       /* the file cannot be opened, or none can be made in its folder */
    V_DICOM_ERROR_READ = 4,       /* the file, or the temporary file of pixel data, cannot be read */
    V_DICOM_ERROR_WRITE = 5,      /* as a rule: the disk is full */
    V_DICOM_ERROR_REPLACE = 6,    /* the existing file is locked or read-only */
    V_DICOM_ERROR_TRUNCATED = 7,  /* the file ends inside an element */
    V_DICOM_ERROR_MALFORMED = 8,  /* the file is not DICOM, or breaks the rules of its encoding */
    V_DICOM_ERROR_TOO_DEEP = 9,   /* sequences are nested more than 32 deep */
    V_DICOM_ERROR_DEFLATED = 10,  /* the deflated transfer syntaxes are not read */
    V_DICOM_ERROR_TOO_LONG = 11,  /* a value does not fit its 32-bit length */
    V_DICOM_ERROR_PIXEL_DATA = 12 /* the form of Pixel Data contradicts the transfer syntax */
};

/* The storage classes. All are multi-frame: the three visible-light codes stand for the video classes. */
enum VDicomClass {
    V_DICOM_CLASS_NM = 3,
    V_DICOM_CLASS_US_MULTI_FRAME = 7,
    V_DICOM_CLASS_XA = 15,
    V_DICOM_CLASS_XRF = 17,
    V_DICOM_CLASS_VL_ENDOSCOPIC = 36,
    V_DICOM_CLASS_VL_MICROSCOPIC = 37,
    V_DICOM_CLASS_VL_PHOTOGRAPHIC = 39,
    V_DICOM_CLASS_SC_GRAYSCALE_BYTE = 96,
    V_DICOM_CLASS_SC_GRAYSCALE_WORD = 97,
    V_DICOM_CLASS_SC_TRUE_COLOR = 98,
    V_DICOM_CLASS_DEFAULT = 65535 /* plain Secondary Capture; also reported for any class not listed here */
};

/* How a data set is encoded. Whatever it was loaded from, it is held and saved in one form, V_DICOM_ENCODING. */
enum VDicomFlags {
    V_DICOM_META_GROUP = 0x01,
    V_DICOM_LITTLE_ENDIAN = 0x04,
    V_DICOM_EXPLICIT_VR = 0x20,
    V_DICOM_ENCODING = V_DICOM_META_GROUP | V_DICOM_LITTLE_ENDIAN | V_DICOM_EXPLICIT_VR,
    V_DICOM_SAVE_AS_FILE = 0x40 /* with preamble and file meta group */
};

/* A new, empty data set, or null when memory is short. `reserved` is null. */
VDicomDataSet* VORN_CALL V_DicomCreateDS(const void* reserved);

void VORN_CALL V_DicomFreeDS(VDicomDataSet* dataSet);

/*
 * Replaces the contents by the attributes of a class. They are empty, but for those whose value the class fixes (SOP
 * Class UID, Modality, Image Type and the like) and for the character set, which is UTF-8. An unknown code gives the
 * default class. `flags` is V_DICOM_ENCODING.
 */
void VORN_CALL V_DicomInitDS(VDicomDataSet* dataSet, uint32_t classCode, uint32_t flags);

/*
 * Replaces the contents by those of a file, which is closed again before the call returns. A failure leaves the data
 * set as it was. A file of no bytes gives an empty data set. `flags` is 0.
 */
uint16_t VORN_CALL V_DicomLoadDS(VDicomDataSet* dataSet, const wchar_t* fileName, uint32_t flags);

/*
 * Writes a PS3.10 file beside the target, flushes it, and then replaces the target in one step. The data set is never
 * changed, and a failure leaves an existing file as it was. `flags` is V_DICOM_SAVE_AS_FILE.
 *
 * The file meta group is completed from the data set. Transfer Syntax UID (0002,0010) decides the form of Pixel Data;
 * a lossy one also gives Lossy Image Compression (0028,2110) the value "01".
 */
uint16_t VORN_CALL V_DicomSaveDS(VDicomDataSet* dataSet, const wchar_t* fileName, uint32_t flags);

/*
 * The temporary file that holds the data set's Pixel Data when it is the only copy of it on disk: a save failed and
 * none has succeeded since. It outlives the data set and the process. Its length in characters, 0 when there is none;
 * the name and a terminating null are written when `capacity` holds them.
 */
uint32_t VORN_CALL V_DicomGetKeptFile(VDicomDataSet* dataSet, wchar_t* name, uint32_t capacity);

/* The class, going by SOP Class UID (0008,0016), and V_DICOM_ENCODING. Either output may be null. */
void VORN_CALL V_DicomGetInfoDS(VDicomDataSet* dataSet, uint32_t* classCode, uint32_t* flags);

/* ---- Elements --------------------------------------------------------------------------------------------------- */

#define V_DICOM_TAG(group, element) ((uint32_t)(group) << 16 | (uint32_t)(element))
#define V_DICOM_VR(first, second) ((uint16_t)((first) << 8 | (second)))

#define V_DICOM_UNDEFINED_LENGTH 0xFFFFFFFFu
#define V_DICOM_AT_END 0xFFFFFFFFu /* as a position or an offset */

/*
 * What callers see of an element. Elements form a tree: a sequence holds items (FFFE,E000), which hold elements, and
 * encapsulated Pixel Data holds items with bytes. Sequences and their items have an undefined length.
 *
 * Only the library makes these records. Callers change nothing in them, except that they may mark Pixel Data as
 * encapsulated by making its length undefined.
 */
typedef struct VDicomElement {
    uint32_t tag;
    uint16_t vr;
    uint32_t length; /* in bytes; binary values are padded to an even length only in the file */
} VDicomElement;

typedef struct VDicomTag {
    uint32_t tag;
    uint16_t vr; /* where the standard allows several: US before SS, OW before OB and US */
} VDicomTag;

/* The entry of the data dictionary (PS3.6), or null for a private or unknown tag. */
const VDicomTag* VORN_CALL V_DicomFindTag(uint32_t tag);

/*
 * Copies the elements of an item of `source` (null: of its top level) into an item of `target` (null: its top level),
 * in place of what is there. A failure changes nothing.
 */
uint16_t VORN_CALL V_DicomCopyDS(VDicomDataSet* target, VDicomElement* targetItem, VDicomDataSet* source,
                                 VDicomElement* sourceItem);

/*
 * Finds a tag among the children of `parent` (null: the top level). With `wholeTree`, a tag that is not among them is
 * then sought inside their sequences.
 */
VDicomElement* VORN_CALL V_DicomFindFirstElement(VDicomDataSet* dataSet, VDicomElement* parent, uint32_t tag,
                                                 int32_t wholeTree);

/*
 * Walking; the result is null at the end. Given an element and `sameLevel`, the walk keeps to that element's siblings.
 * Otherwise it covers the whole tree in the order of the file, each element before its children. `flags` is ignored.
 */
VDicomElement* VORN_CALL V_DicomGetFirstElement(VDicomDataSet* dataSet, VDicomElement* element, int32_t sameLevel,
                                                uint32_t flags);
VDicomElement* VORN_CALL V_DicomGetLastElement(VDicomDataSet* dataSet, VDicomElement* element, int32_t sameLevel,
                                               uint32_t flags);
VDicomElement* VORN_CALL V_DicomGetNextElement(VDicomDataSet* dataSet, VDicomElement* element, int32_t sameLevel,
                                               uint32_t flags);
VDicomElement* VORN_CALL V_DicomGetChildElement(VDicomDataSet* dataSet, VDicomElement* element, uint32_t flags);

/*
 * Inserts an empty element as a child or a sibling of `neighbour` (null: at the top level), or returns null.
 *
 * Elements are kept in the order of their tags, and a tag that is already at that level is not doubled: that element is
 * emptied, given the new VR and returned. Items go to `position` among their siblings (from 0, or V_DICOM_AT_END).
 * `sequence` gives Pixel Data an undefined length; for all other elements the VR decides.
 *
 * The first item of Pixel Data is its offset table. If that item has the VR UL, and there is one further item for each
 * of Number of Frames (0028,0008), the save fills it in, as long as the offsets fit 32 bits.
 */
VDicomElement* VORN_CALL V_DicomInsertElement(VDicomDataSet* dataSet, VDicomElement* neighbour, int32_t asChild,
                                              uint32_t tag, uint16_t vr, int32_t sequence, uint32_t position);

/* Deletes an element with its children. Returns the element that came before it in the whole tree, or null. */
VDicomElement* VORN_CALL V_DicomDeleteElement(VDicomDataSet* dataSet, VDicomElement* element);

/* ---- Values ----------------------------------------------------------------------------------------------------- */
/*
 * A call that stores returns nonzero on success. A value that does not suit the VR is refused; the old one stays. On
 * Windows a refusal, like a null or 0 that a call answers for a failure, leaves its reason in the thread's last error:
 * ERROR_DISK_FULL for bytes that the disk will not take, ERROR_OUTOFMEMORY, ERROR_FILE_TOO_LARGE for a value beyond
 * its 32-bit length, ERROR_INVALID_PARAMETER for the rest.
 */

/*
 * Stores text in the form of the element's VR. A backslash separates values; a `count` of 0 empties the element.
 *
 *   DA, TM, DT    "12/31/2024", "23:59:59.5", both with a space between, or the forms of PS3.5
 *   numbers       decimal; a DS is rounded to fit 16 characters
 *   AT, OB, UN    hexadecimal: "00181063", "00\01"
 *   other text    in the Specific Character Set (0008,0005), so set that first; text that it cannot hold is refused.
 *                 A data set that has none gets UTF-8 with its first text beyond ASCII.
 */
int32_t VORN_CALL V_DicomSetConvertValue(VDicomDataSet* dataSet, VDicomElement* element, const wchar_t* text,
                                         uint32_t count);

/* The same; `reserved` is 0. */
int32_t VORN_CALL V_DicomSetStringValue(VDicomDataSet* dataSet, VDicomElement* element, const wchar_t* text,
                                        uint32_t count, uint32_t reserved);

/* Numbers go into any numeric VR that can hold them, IS and DS included. For UL and AT, longs count as unsigned. */
int32_t VORN_CALL V_DicomSetShortValue(VDicomDataSet* dataSet, VDicomElement* element, const uint16_t* values,
                                       uint32_t count);
int32_t VORN_CALL V_DicomSetLongValue(VDicomDataSet* dataSet, VDicomElement* element, const int32_t* values,
                                      uint32_t count);
int32_t VORN_CALL V_DicomSetDoubleValue(VDicomDataSet* dataSet, VDicomElement* element, const double* values,
                                        uint32_t count);

typedef struct VDicomDateTime {
    uint16_t year, month, day;
    uint16_t hours, minutes, seconds;
    uint32_t microseconds;
} VDicomDateTime;

/* For DT, DA and TM. */
int32_t VORN_CALL V_DicomSetDateTimeValue(VDicomDataSet* dataSet, VDicomElement* element, const VDicomDateTime* values,
                                          uint32_t count);

/*
 * The next three calls take bytes as they will stand in the file. Pixel data goes to a temporary file that deletes
 * itself, so adding to its end takes constant time. What would pass the 32-bit length of a value, or what the disk will
 * not take, is refused whole: everything added before stays and can be saved.
 */
int32_t VORN_CALL V_DicomSetBinaryValue(VDicomDataSet* dataSet, VDicomElement* element, const void* bytes,
                                        uint32_t length);

/* Inserts bytes at an offset from 0 to the value's length, or at V_DICOM_AT_END. */
int32_t VORN_CALL V_DicomInsertBinaryValue(VDicomDataSet* dataSet, VDicomElement* element, const void* bytes,
                                           uint64_t offset, uint32_t length);

/*
 * Inserts a frame into native Pixel Data, at an index from 0 to the number of frames there, or at V_DICOM_AT_END. Rows,
 * Columns, Samples per Pixel and Bits Allocated must be set. Rows run from the top, and are either padded to four bytes
 * (`length` is at least that of the padded frame) or not at all (`length` is exact). Number of Frames is the caller's.
 */
int32_t VORN_CALL V_DicomInsertUncompressedFrame(VDicomDataSet* dataSet, VDicomElement* pixelData, const void* bits,
                                                 uint32_t length, uint32_t frameIndex);

uint32_t VORN_CALL V_DicomGetCountValue(VDicomDataSet* dataSet, VDicomElement* element);

/*
 * `count` values from `index` on (a count of 0: all the rest), or null when they are not there or cannot be converted.
 * Text comes in the forms of PS3.5 without padding. The result lasts until that call is next made on the data set.
 */
const int32_t* VORN_CALL V_DicomGetLongValue(VDicomDataSet* dataSet, VDicomElement* element, uint32_t index,
                                             uint32_t count);
const wchar_t* VORN_CALL V_DicomGetConvertValue(VDicomDataSet* dataSet, VDicomElement* element, uint32_t index,
                                                uint32_t count);

/* Empties the value. Children stay. */
void VORN_CALL V_DicomFreeValue(VDicomDataSet* dataSet, VDicomElement* element);

/* ---- Information object definitions (PS3.3) --------------------------------------------------------------------- */

enum VDicomIodKind {
    V_DICOM_IOD_CLASS = 0,
    V_DICOM_IOD_MODULE = 1,
    V_DICOM_IOD_ELEMENT = 2
};

enum VDicomIodUsage {
    V_DICOM_MODULE_MANDATORY = 0,
    V_DICOM_MODULE_CONDITIONAL = 1,
    V_DICOM_MODULE_USER_OPTION = 2,
    V_DICOM_TYPE_1 = 3,
    V_DICOM_TYPE_1C = 4,
    V_DICOM_TYPE_2 = 5,
    V_DICOM_TYPE_2C = 6,
    V_DICOM_TYPE_3 = 7
};

/* A class, one of its modules, or one of their attributes. The records last as long as the library is loaded. */
typedef struct VDicomIod {
    uint32_t code; /* the class code, module code or tag */
    uint8_t kind;  /* VDicomIodKind */
    uint8_t usage; /* VDicomIodUsage */
} VDicomIod;

/* The elements that a data set has of one module. */
typedef struct VDicomModule {
    uint32_t code;
    uint32_t count;
    VDicomElement* const* elements;
} VDicomModule;

const VDicomIod* VORN_CALL V_DicomFindClassIOD(uint32_t classCode);

/* A module or attribute of a class; an attribute of several modules has its strictest type. `flags` is 0. */
const VDicomIod* VORN_CALL V_DicomFindIOD(const VDicomIod* classIod, uint32_t code, uint32_t kind, uint32_t flags);

uint32_t VORN_CALL V_DicomGetCountModuleIOD(uint32_t classCode);
const VDicomIod* VORN_CALL V_DicomFindIndexModuleIOD(uint32_t classCode, uint32_t index);

/*
 * A module of the data set's class, or null when none of its elements is there. An attribute of several modules counts
 * for the first of them only. The result is valid until this call is next made on the data set.
 */
const VDicomModule* VORN_CALL V_DicomFindModule(VDicomDataSet* dataSet, uint32_t moduleCode);

/* Deletes the elements that V_DicomFindModule lists. */
void VORN_CALL V_DicomDeleteModule(VDicomDataSet* dataSet, uint32_t moduleCode);

/* ---- Context groups (PS3.16) ------------------------------------------------------------------------------------ */

typedef struct VDicomContextGroup VDicomContextGroup;

/* The last two fields are null when the code needs none. */
typedef struct VDicomCodedConcept {
    const wchar_t* codeValue;
    const wchar_t* codeMeaning;
    const wchar_t* schemeDesignator;
    const wchar_t* schemeVersion;
    const VDicomDateTime* contextGroupVersion;
} VDicomCodedConcept;

/* The library has one group, "CID 3000" (Audio Channel Source). It is built in: loading only tells that it is there. */
uint16_t VORN_CALL V_DicomLoadContextGroup(const wchar_t* identifier);
const VDicomContextGroup* VORN_CALL V_DicomFindContextGroup(const wchar_t* identifier);
const VDicomCodedConcept* VORN_CALL V_DicomFindCodedConcept(const VDicomContextGroup* group,
                                                            const wchar_t* schemeDesignator, const wchar_t* codeValue);

/* ---- Frame compression ------------------------------------------------------------------------------------------ */

struct tagBITMAPINFOHEADER;

/*
 * Compresses one bitmap as JPEG. `size` holds the capacity of `output`, and afterwards the bytes written. `format` is
 * 10 (4:4:4), 23 (4:2:2) or 21 (4:1:1); `quality` runs from 2 (best) to 255, or is 0 for lossless. The last two
 * arguments are null and 0. Returns 1 on success, -1 when memory is short, and another negative code otherwise.
 */
int32_t VORN_CALL fltSaveBuffer(const void* bits, const struct tagBITMAPINFOHEADER* header, void* output,
                                uint32_t* size, int32_t quality, uint32_t flags, int32_t format, void* reserved1,
                                uint32_t reserved2);

#ifdef __cplusplus
}
#endif
