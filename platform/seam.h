#pragma once
// A process-wide replaceable piece: what the program installs (message
// boxes, file dialogs, the windows start-up opens) or a test's stand-in.
// Empty means the real one wherever the user of the seam has a default.
#include <utility>

namespace trelon {

template <class T>
class Seam {
public:
    const T& get() const { return value_; }
    // Installs `value`; returns the one it replaces.
    T set(T value) { return std::exchange(value_, std::move(value)); }

    // Installs a stand-in for its own lifetime, then puts back what was there.
    class Override {
    public:
        Override(Seam& seam, T value) : seam_(seam), previous_(seam.set(std::move(value))) {}
        ~Override() { seam_.set(std::move(previous_)); }
        Override(const Override&) = delete;
        Override& operator=(const Override&) = delete;

    private:
        Seam& seam_;
        T previous_;
    };

private:
    T value_{};
};

}  // namespace trelon
