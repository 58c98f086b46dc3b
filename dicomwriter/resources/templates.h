// The resources of type "DICOMDATASETS": the built-in templates for streams.
#pragma once

#define IDR_TEMPLATE_TRUE_COLOUR 121
#define IDR_TEMPLATE_ENDOSCOPIC 122
#define IDR_TEMPLATE_PHOTOGRAPHIC 123
#define IDR_TEMPLATE_MICROSCOPIC 124
