/*
 * Holds one pointer per kind of sorter for the whole program and hands each caller a clone of its
 * own. Install takes no ownership, so an installed instance must outlive its use by the makers.
 */
#include "browser/view/BbUIObjectSorters.h"

#include <atomic>

#include "platform/XpDCheck.h"

namespace {

std::atomic<const IBbUIObjectSorter*> contentsSorter{nullptr};
std::atomic<const IBbUIObjectSorter*> folderSorter{nullptr};

std::unique_ptr<IBbUIObjectSorter> CloneOf(const std::atomic<const IBbUIObjectSorter*>& installed) {
    // Pairs with the release store in Install: a thread that sees the pointer also sees the sorter
    // fully built.
    const IBbUIObjectSorter* sorter = installed.load(std::memory_order_acquire);
    XP_DCHECK(sorter != nullptr);
    return sorter != nullptr ? sorter->Clone() : nullptr;
}

}  // namespace

void BbUIObjectSorters::Install(const IBbUIObjectSorter* contents,
                                const IBbUIObjectSorter* folders) {
    contentsSorter.store(contents, std::memory_order_release);
    folderSorter.store(folders, std::memory_order_release);
}

std::unique_ptr<IBbUIObjectSorter> BbUIObjectSorters::MakeContentsSorter() {
    return CloneOf(contentsSorter);
}

std::unique_ptr<IBbUIObjectSorter> BbUIObjectSorters::MakeRegisteredFolderSorter() {
    return CloneOf(folderSorter);
}
