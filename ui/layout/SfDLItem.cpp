/*
 * Measures a node by offering it no space at all.
 */
#include "ui/layout/SfDLItem.h"

SfDLSize SfDLPreferredSize(SfDLItem* item) {
    return item != nullptr ? item->CalcSize(SfDLSize(0, 0)) : SfDLSize(0, 0);
}
