#pragma once
// Readable failure messages for the category tests.
#include <QString>
#include <ostream>

#include "store/TreeState.h"

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const TTreeNode& n, std::ostream* os) {
    *os << '{' << n.caption.toStdString() << " id=" << n.idText.toStdString()
        << " parent=" << n.parentText.toStdString() << " tag=" << n.tag << " icon=" << int(n.icon)
        << (n.expanded ? " open" : "") << " [";
    for (const TTreeNode& c : n.children) {
        PrintTo(c, os);
        *os << ' ';
    }
    *os << "]}";
}
