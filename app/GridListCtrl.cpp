/*
 * Merges two extended styles into the existing ones before the base's OnCreate.
 */
#include "app/GridListCtrl.h"

void GridListCtrl::PreSubclassWindow() {
    SetExtendedStyle(GetExtendedStyle() | kExFullRowSelect | kExGridLines);
}

int GridListCtrl::OnCreate() {
    PreSubclassWindow();
    return HostListCtrl::OnCreate();
}
