/* Numbers of the resources in ostrivel.rc, shared by the script and the code
 * that loads them. Plain macros: the resource compiler reads this file too. */
#ifndef OSTRIVEL_RESOURCE_IDS_H
#define OSTRIVEL_RESOURCE_IDS_H

/* String table. */
#define IDS_PRODUCT_TITLE 1
#define IDS_LIB_DESCRIPTION 2
#define IDS_CATEGORY 3
#define IDS_ACTION_TABLE_NAME 4
#define IDS_SHOW_TOOLBAR 5
#define IDS_ABOUT_ACTION 6
#define IDS_ABOUT_TEXT 7
#define IDS_CLASS_NAME 8
#define IDS_ABOUT 9
#define IDS_HELP_ACTION 10
#define IDS_MENU_TITLE 11
#define IDS_QUADRANGULATE 12
#define IDS_MATERIAL_EDITOR 13

/* Accelerators and the commands they send. */
#define IDR_ACCELERATORS 101
#define ID_SHOW_TOOLBAR 40001
#define ID_ABOUT 40004
#define ID_HELP 40006
#define ID_QUADRANGULATE 40008
#define ID_MATERIAL_EDITOR 40013

/* Dialogs. */
#define IDD_LOGIN 103
#define IDD_ABOUT 104
#define IDD_MATERIAL_EDITOR 105

#define IDC_STATIC (-1)

#endif
