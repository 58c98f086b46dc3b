// The resources that a module with the about page must carry. Also read by the resource compiler.
#pragma once

#define IDS_ABOUT_TITLE 1

#define IDD_ABOUT 5240
#define IDI_ABOUT 5241
#define IDC_ABOUT_LINK 5242
#define IDC_ABOUT_ICON 5243
#define IDC_ABOUT_COMPONENT 5244
#define IDC_ABOUT_NOTICE 5245
