// The wait cursor over the whole program while a window works: asking twice for the same state
// changes nothing, so one restore always undoes one wait.
#pragma once

namespace qz {

class BusyCursor {
public:
    void set(bool busy);
    bool busy() const { return busy_; }

private:
    bool busy_ = false;
};

} // namespace qz
