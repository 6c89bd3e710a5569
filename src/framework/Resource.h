#pragma once

// Resource and command identifiers. Tests name controls and commands by them.

#define IDD_ABOUTBOX 100
#define IDM_ABOUTBOX 0x0010
#define IDS_ABOUTBOX 101
#define IDD_MAIN 102
#define IDD_PROGRESS 129
#define ID_ITEM_DELETE 137
#define ID_ITEM_NEWFOLDER 138
#define ID_ITEM_RENAME 139

#define IDOK 1
#define IDCANCEL 2
#define IDC_DEST_TREE 1000
#define IDC_SOURCE_TREE 1001
#define IDC_ABOUT 1004
#define IDC_PROGRESS 1006
#define IDC_COPY 1008
#define IDC_RESET 1009
#define IDC_VERDICT 1010
#define IDC_PROGRESS_FILE 1011
#define IDC_PROGRESS_FIGURES 1012
#define IDC_PROGRESS_NOTICE 1020
#define IDC_DEST_HINT 1013
#define IDC_DAY_FOLDERS 1014

// System commands.
#define SC_CLOSE 0xF060
