// Built without a page engine: the viewer keeps its "Clip" and "Comments" tabs only.
#include "BrowserEngine.h"

bool BrowserEngineBuilt() {
    return false;
}

std::unique_ptr<TBrowserEngine> CreateBrowserEngine(QWidget*) {
    return nullptr;
}
