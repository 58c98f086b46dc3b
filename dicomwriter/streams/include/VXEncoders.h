/*
 * The interfaces through which the VORN DICOM Writer reads, and may change, the settings of the encoders upstream of
 * it. An encoder offers them on its filter or on one of its pins. For C and C++; no library is needed.
 *
 * The writer never calls the reserved methods, which are numbered by their place after IUnknown's.
 */
#ifndef VXENCODERS_H
#define VXENCODERS_H

#include "VQAVBase.h"

enum VXMpeg2Profile {
    VX_MPEG2_PROFILE_MAIN = 3,      /* what the writer asks for through put_Profile, when it is connected */
    VX_MPEG2_PROFILELEVEL_DICOM = 5 /* the one value of ProfileLevel that it accepts */
};

enum VXVideoStandard {
    VX_STANDARD_PAL = 1,
    VX_STANDARD_NTSC = 2,
    VX_STANDARD_HD_720 = 3, /* the high-definition standards take their rate from FrameRateCode */
    VX_STANDARD_HD_1080 = 4
};

enum VXFrameRateCode {
    VX_FRAME_RATE_25 = 2,
    VX_FRAME_RATE_29_97 = 3,
    VX_FRAME_RATE_30 = 4,
    VX_FRAME_RATE_50 = 5,
    VX_FRAME_RATE_59_94 = 6,
    VX_FRAME_RATE_60 = 7
};

enum VXH264Profile {
    VX_H264_PROFILE_HIGH = 2,  /* the one value that the writer accepts */
    VX_H264_PROFILE_DICOM = 12 /* what it asks for first; an encoder that lacks this refuses it */
};

/* clang-format off */
#ifdef __cplusplus
#define VX_UNKNOWN_METHODS
#define VX_RESERVED(place) STDMETHOD(Reserved##place)() { return E_NOTIMPL; }
#else
#define VX_UNKNOWN_METHODS \
    STDMETHOD(QueryInterface)(THIS_ REFIID riid, void** ppv) PURE; \
    STDMETHOD_(ULONG, AddRef)(THIS) PURE; \
    STDMETHOD_(ULONG, Release)(THIS) PURE;
#define VX_RESERVED(place) STDMETHOD(Reserved##place)(THIS) PURE;
#endif

#ifdef __CRT_UUID_DECL
#define VX_DECLARE_UUID __CRT_UUID_DECL
#else
#define VX_DECLARE_UUID(...)
#endif

#undef INTERFACE

/* The MPEG-2 video encoder of a program stream. */
VORN_DEFINE_GUID(IID_IVXMpeg2VideoEncoder,
                 0x31e8ba60, 0x974b, 0x44df, 0xa0, 0x4e, 0x5a, 0xef, 0x62, 0x5b, 0xed, 0x62);
#define INTERFACE IVXMpeg2VideoEncoder
DECLARE_INTERFACE_IID_(IVXMpeg2VideoEncoder, IUnknown, "31e8ba60-974b-44df-a04e-5aef625bed62")
{
    VX_UNKNOWN_METHODS
    VX_RESERVED(0) VX_RESERVED(1) VX_RESERVED(2) VX_RESERVED(3)
    STDMETHOD(get_ProfileLevel)(THIS_ LONG* value) PURE;
    STDMETHOD(put_ProfileLevel)(THIS_ LONG value) PURE;
    VX_RESERVED(6) VX_RESERVED(7) VX_RESERVED(8) VX_RESERVED(9)
    STDMETHOD(get_FrameRateCode)(THIS_ LONG* value) PURE;
    VX_RESERVED(11) VX_RESERVED(12) VX_RESERVED(13) VX_RESERVED(14) VX_RESERVED(15) VX_RESERVED(16)
    VX_RESERVED(17) VX_RESERVED(18) VX_RESERVED(19) VX_RESERVED(20) VX_RESERVED(21) VX_RESERVED(22)
    VX_RESERVED(23) VX_RESERVED(24) VX_RESERVED(25) VX_RESERVED(26) VX_RESERVED(27)
    STDMETHOD(get_VideoStandard)(THIS_ LONG* value) PURE;
    VX_RESERVED(29) VX_RESERVED(30) VX_RESERVED(31) VX_RESERVED(32) VX_RESERVED(33)
    STDMETHOD(put_Profile)(THIS_ LONG value) PURE;
};
#undef INTERFACE
VX_DECLARE_UUID(IVXMpeg2VideoEncoder, 0x31e8ba60, 0x974b, 0x44df, 0xa0, 0x4e, 0x5a, 0xef, 0x62, 0x5b, 0xed, 0x62)

/* The H.264 video encoder of a transport or ISO stream. */
VORN_DEFINE_GUID(IID_IVXH264VideoEncoder,
                 0x51588362, 0x4672, 0x4bd4, 0x9d, 0xdc, 0xcc, 0xa0, 0x0f, 0xff, 0x16, 0x12);
#define INTERFACE IVXH264VideoEncoder
DECLARE_INTERFACE_IID_(IVXH264VideoEncoder, IUnknown, "51588362-4672-4bd4-9ddc-cca00fff1612")
{
    VX_UNKNOWN_METHODS
    VX_RESERVED(0) VX_RESERVED(1) VX_RESERVED(2) VX_RESERVED(3) VX_RESERVED(4) VX_RESERVED(5)
    VX_RESERVED(6) VX_RESERVED(7) VX_RESERVED(8) VX_RESERVED(9) VX_RESERVED(10) VX_RESERVED(11)
    STDMETHOD(get_FrameRate)(THIS_ float* value) PURE; /* frames a second; the sign is ignored */
    VX_RESERVED(13) VX_RESERVED(14) VX_RESERVED(15) VX_RESERVED(16) VX_RESERVED(17) VX_RESERVED(18)
    VX_RESERVED(19) VX_RESERVED(20) VX_RESERVED(21)
    STDMETHOD(get_Profile)(THIS_ LONG* value) PURE;
    STDMETHOD(put_Profile)(THIS_ LONG value) PURE;
};
#undef INTERFACE
VX_DECLARE_UUID(IVXH264VideoEncoder, 0x51588362, 0x4672, 0x4bd4, 0x9d, 0xdc, 0xcc, 0xa0, 0x0f, 0xff, 0x16, 0x12)

/* The MPEG or AAC audio encoder of a transport or ISO stream. */
VORN_DEFINE_GUID(IID_IVXAudioEncoder,
                 0x379ead9a, 0x10fb, 0x47d1, 0xb6, 0x9e, 0xd4, 0x97, 0xac, 0x30, 0x49, 0xaf);
#define INTERFACE IVXAudioEncoder
DECLARE_INTERFACE_IID_(IVXAudioEncoder, IUnknown, "379ead9a-10fb-47d1-b69e-d497ac3049af")
{
    VX_UNKNOWN_METHODS
    VX_RESERVED(0) VX_RESERVED(1) VX_RESERVED(2) VX_RESERVED(3) VX_RESERVED(4) VX_RESERVED(5)
    STDMETHOD(get_Channels)(THIS_ LONG* value) PURE;
    STDMETHOD(put_Channels)(THIS_ LONG value) PURE;
    VX_RESERVED(8) VX_RESERVED(9) VX_RESERVED(10) VX_RESERVED(11) VX_RESERVED(12) VX_RESERVED(13)
    VX_RESERVED(14) VX_RESERVED(15) VX_RESERVED(16) VX_RESERVED(17) VX_RESERVED(18) VX_RESERVED(19)
    VX_RESERVED(20) VX_RESERVED(21) VX_RESERVED(22) VX_RESERVED(23) VX_RESERVED(24) VX_RESERVED(25)
    STDMETHOD(get_SampleRate)(THIS_ LONG* value) PURE;
    STDMETHOD(put_SampleRate)(THIS_ LONG value) PURE;
};
#undef INTERFACE
VX_DECLARE_UUID(IVXAudioEncoder, 0x379ead9a, 0x10fb, 0x47d1, 0xb6, 0x9e, 0xd4, 0x97, 0xac, 0x30, 0x49, 0xaf)

/* The encoder of the audio that only transport streams carry. */
VORN_DEFINE_GUID(IID_IVXTransportAudioEncoder,
                 0xb4e8db68, 0x9438, 0x410b, 0x84, 0xe4, 0x6d, 0x76, 0xa3, 0x5e, 0xa5, 0xc3);
#define INTERFACE IVXTransportAudioEncoder
DECLARE_INTERFACE_IID_(IVXTransportAudioEncoder, IUnknown, "b4e8db68-9438-410b-84e4-6d76a35ea5c3")
{
    VX_UNKNOWN_METHODS
    VX_RESERVED(0) VX_RESERVED(1) VX_RESERVED(2) VX_RESERVED(3) VX_RESERVED(4) VX_RESERVED(5)
    STDMETHOD(get_Channels)(THIS_ LONG* value) PURE;
    STDMETHOD(put_Channels)(THIS_ LONG value) PURE;
    VX_RESERVED(8) VX_RESERVED(9) VX_RESERVED(10)
    STDMETHOD(get_SampleRate)(THIS_ LONG* value) PURE;
    STDMETHOD(put_SampleRate)(THIS_ LONG value) PURE;
};
#undef INTERFACE
VX_DECLARE_UUID(IVXTransportAudioEncoder, 0xb4e8db68, 0x9438, 0x410b, 0x84, 0xe4, 0x6d, 0x76, 0xa3, 0x5e, 0xa5, 0xc3)
/* clang-format on */

#endif
