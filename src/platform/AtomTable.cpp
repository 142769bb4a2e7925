#include "AtomTable.h"

namespace platform {

quint16 AtomTable::Add(const QString& name) {
    if (name.isEmpty()) {
        return 0;
    }
    if (quint16 existing = Find(name)) {
        ++entries_[existing].refs;
        return existing;
    }
    // Find a free id; the range holds 16383 names, far more than the program uses.
    for (int tries = 0; tries < 0x4000; ++tries) {
        quint16 id = next_;
        next_ = next_ == 0xFFFF ? 0xC000 : next_ + 1;
        if (!entries_.contains(id)) {
            entries_.insert(id, Entry{name, 1});
            return id;
        }
    }
    return 0;
}

void AtomTable::Delete(quint16 atom) {
    auto it = entries_.find(atom);
    if (it == entries_.end()) {
        return;
    }
    if (--it->refs <= 0) {
        entries_.erase(it);
    }
}

quint16 AtomTable::Find(const QString& name) const {
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it) {
        if (it->name.compare(name, Qt::CaseInsensitive) == 0) {
            return it.key();
        }
    }
    return 0;
}

int AtomTable::RefCount(quint16 atom) const {
    auto it = entries_.constFind(atom);
    return it == entries_.cend() ? 0 : it->refs;
}

}  // namespace platform
