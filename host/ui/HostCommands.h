// Commands of the window layer: every menu choice, tool bar click, accelerator and control
// notification ends in OnCommand and then in RouteCommand, which offers the id along a route of
// command targets (a frame: its active view, its own table, the application) until one has a
// handler. Each class declares its handlers in a static table, HostCommandMap<T>: id ranges with
// a command handler (without or with the id) and an update handler, which enables, checks or
// marks the item that shows the command. The same route answers three questions: run the
// command (Execute), run its update handler (Update) and does any handler exist (Probe).
// HostCommandUi stands for the item being updated (a menu item, a tool bar button, a status
// pane) and records what the update handler said; the item applies it. An item whose route has
// no update handler, or whose handler leaves the enabled state alone, is enabled exactly when a
// Probe finds a command handler. Tables are constant after static initialisation: look-ups are
// safe from any thread; routing belongs to the UI thread. Routing allocates nothing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class HostCommandTarget;

enum class HostCommandKind {
    Execute,  // run the command handler
    Update,   // run the update handler with the item
    Probe,    // answer whether a command handler exists, running nothing
};

// Whether an item is disabled when no handler takes its command (menu items and bar buttons
// are; the popup entries of sub-menus and the system commands are not).
enum class HostAutoDisable { No, Yes };

// The item of one command, as an update handler sees it. The handler's calls are recorded;
// the owner of the item reads them back and applies them.
class HostCommandUi {
  public:
    explicit HostCommandUi(uint32_t id, int index = 0) : id_(id), index_(index) {}

    uint32_t Id() const { return id_; }
    // The item's position in its menu or bar.
    int Index() const { return index_; }

    void Enable(bool on = true) {
        enabled_ = on;
        changed_ |= kEnableBit;
    }
    // 0 clear, 1 checked, 2 indeterminate.
    void SetCheck(int state = 1) {
        check_ = state;
        changed_ |= kCheckBit;
    }
    // The chosen one of a group: on a menu item a radio mark when on and the plain unchecked
    // state when off; on a bar button the same as SetCheck.
    void SetRadio(bool on = true) {
        check_ = on ? 1 : 0;
        changed_ |= kCheckBit | kRadioBit;
    }
    void SetText(std::u16string_view text) {
        text_.assign(text);
        changed_ |= kTextBit;
    }

    bool EnableChanged() const { return (changed_ & kEnableBit) != 0; }
    bool IsEnabled() const { return enabled_; }
    bool CheckChanged() const { return (changed_ & kCheckBit) != 0; }
    int Check() const { return check_; }
    bool IsRadio() const { return (changed_ & kRadioBit) != 0; }
    bool TextChanged() const { return (changed_ & kTextBit) != 0; }
    const std::u16string& Text() const { return text_; }

    // Runs the update of this item along the route: its update handler; then, when
    // `autoDisable` says so and the handler did not set the enabled state (or there was none),
    // enabled exactly when a Probe finds a command handler. True when an update handler ran.
    bool Update(HostCommandTarget& route, HostAutoDisable autoDisable = HostAutoDisable::Yes);

  private:
    static constexpr uint8_t kEnableBit = 0x1;
    static constexpr uint8_t kCheckBit = 0x2;
    static constexpr uint8_t kRadioBit = 0x4;
    static constexpr uint8_t kTextBit = 0x8;

    uint32_t id_;
    int index_;
    bool enabled_ = true;
    uint8_t changed_ = 0;
    int check_ = 0;
    std::u16string text_;
};

// The part of a command table that routing sees: which ids the table may hold (a bit per id
// between its lowest and its highest, so that most ids, those of other tables on the route, are
// answered without a search) and the table it extends.
class HostCommandMapBase {
  public:
    virtual ~HostCommandMapBase() = default;

    // Runs (or for a Probe finds) the handler of the kind for the id on `target`, whose class
    // the table belongs to; then the tables it extends. True when one was there.
    bool Dispatch(HostCommandTarget& target, uint32_t id, HostCommandKind kind,
                  HostCommandUi* ui) const {
        for (const HostCommandMapBase* t = this; t != nullptr; t = t->base_) {
            if (t->Covers(id) && t->DispatchOwn(target, id, kind, ui)) {
                return true;
            }
        }
        return false;
    }

  protected:
    explicit HostCommandMapBase(const HostCommandMapBase* base) : base_(base) {}

    // The table's own entries.
    virtual bool DispatchOwn(HostCommandTarget& target, uint32_t id, HostCommandKind kind,
                             HostCommandUi* ui) const = 0;

    // Marks the ids of the entries' ranges [first, last].
    void SetCovered(const std::vector<std::pair<uint32_t, uint32_t>>& ranges) {
        if (ranges.empty()) {
            return;
        }
        any_ = true;
        low_ = ranges.front().first;
        high_ = ranges.front().second;
        for (const auto& [first, last] : ranges) {
            low_ = std::min(low_, first);
            high_ = std::max(high_, last);
        }
        if (high_ >= low_ && high_ - low_ < kMaxSpan) {
            covered_.assign((high_ - low_) / 64 + 1, 0);
            for (const auto& [first, last] : ranges) {
                for (uint32_t id = first; id >= first && id <= last; ++id) {
                    covered_[(id - low_) / 64] |= uint64_t{1} << ((id - low_) % 64);
                }
            }
        }
    }

  private:
    static constexpr uint32_t kMaxSpan = 1u << 20;

    bool Covers(uint32_t id) const {
        if (!any_ || id < low_ || id > high_) {
            return false;
        }
        return covered_.empty() || ((covered_[(id - low_) / 64] >> ((id - low_) % 64)) & 1) != 0;
    }

    const HostCommandMapBase* base_;
    bool any_ = false;
    uint32_t low_ = 0;
    uint32_t high_ = 0;
    std::vector<uint64_t> covered_;  // empty: the span is too wide for bits
};

// The command table of class T: entries of an id range and its handlers, any of them null.
// The first entry (in the order written) that covers the id and has a handler of the asked kind
// takes it; a table may extend the table of T's base class, which is asked after its own.
template <class T>
class HostCommandMap final : public HostCommandMapBase {
  public:
    struct Entry {
        uint32_t first = 0;
        uint32_t last = 0;
        void (T::*run)() = nullptr;                   // the command
        void (T::*runId)(uint32_t) = nullptr;         // the command of a range, with its id
        void (T::*update)(HostCommandUi&) = nullptr;  // the update handler
    };

    HostCommandMap(std::initializer_list<Entry> entries, const HostCommandMapBase* base = nullptr)
        : HostCommandMapBase(base), entries_(entries) {
        // Tables whose ranges do not meet are searched by halves; others in written order.
        std::vector<Entry> sorted = entries_;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Entry& a, const Entry& b) { return a.first < b.first; });
        bool disjoint = true;
        for (size_t i = 0; i < sorted.size(); ++i) {
            if (sorted[i].last < sorted[i].first ||
                (i > 0 && sorted[i].first <= sorted[i - 1].last)) {
                disjoint = false;
            }
        }
        if (disjoint) {
            entries_ = std::move(sorted);
        }
        sorted_ = disjoint;
        if (disjoint) {
            firsts_.reserve(entries_.size());
            for (const Entry& e : entries_) {
                firsts_.push_back(e.first);
            }
        }
        std::vector<std::pair<uint32_t, uint32_t>> ranges;
        ranges.reserve(entries_.size());
        for (const Entry& e : entries_) {
            ranges.emplace_back(e.first, e.last);
        }
        SetCovered(ranges);
    }

  protected:
    bool DispatchOwn(HostCommandTarget& target, uint32_t id, HostCommandKind kind,
                     HostCommandUi* ui) const override {
        if (sorted_) {
            // The last entry whose first id is at most `id`, searched in the packed first ids.
            const uint32_t* base = firsts_.data();
            size_t n = firsts_.size();
            while (n > 1) {
                const size_t half = n / 2;
                base = base[half] <= id ? base + half : base;
                n -= half;
            }
            if (*base > id) {
                return false;
            }
            const Entry& e = entries_[static_cast<size_t>(base - firsts_.data())];
            return id <= e.last && Run(e, target, id, kind, ui);
        }
        for (const Entry& e : entries_) {
            if (id >= e.first && id <= e.last && Run(e, target, id, kind, ui)) {
                return true;
            }
        }
        return false;
    }

  private:
    static bool Run(const Entry& e, HostCommandTarget& target, uint32_t id, HostCommandKind kind,
                    HostCommandUi* ui) {
        T& self = static_cast<T&>(target);
        switch (kind) {
            case HostCommandKind::Execute:
                if (e.run != nullptr) {
                    (self.*e.run)();
                    return true;
                }
                if (e.runId != nullptr) {
                    (self.*e.runId)(id);
                    return true;
                }
                return false;
            case HostCommandKind::Probe:
                return e.run != nullptr || e.runId != nullptr;
            case HostCommandKind::Update:
                if (e.update == nullptr) {
                    return false;
                }
                if (ui != nullptr) {
                    (self.*e.update)(*ui);
                }
                return true;
        }
        return false;
    }

    std::vector<Entry> entries_;
    std::vector<uint32_t> firsts_;  // of the sorted entries
    bool sorted_ = false;
};

// A receiver of commands. The default route is the object's own table; classes that pass
// commands on (frames, views with panes) override RouteCommand and call this class's version
// for their own table.
class HostCommandTarget {
  public:
    virtual ~HostCommandTarget() = default;

    // Offers the command: true when a handler ran (Execute, Update) or exists (Probe).
    virtual bool RouteCommand(uint32_t id, HostCommandKind kind, HostCommandUi* ui) {
        const HostCommandMapBase* table = Commands();
        return table != nullptr && table->Dispatch(*this, id, kind, ui);
    }

  protected:
    // The class's table; null when it has none.
    virtual const HostCommandMapBase* Commands() const { return nullptr; }
};
