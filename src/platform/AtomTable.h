#pragma once
#include <QHash>
#include <QString>

namespace platform {

// A reference-counted name table like the system's local atoms: adding a name twice hands out
// the same id and needs two deletes. Ids start at 0xC000 as string atoms do.
class AtomTable {
  public:
    quint16 Add(const QString& name);
    void Delete(quint16 atom);
    // 0 when the name is not in the table.
    quint16 Find(const QString& name) const;
    int RefCount(quint16 atom) const;

  private:
    struct Entry {
        QString name;
        int refs = 0;
    };
    QHash<quint16, Entry> entries_;
    quint16 next_ = 0xC000;
};

}  // namespace platform
