#pragma once
// The catalogue's font size changed. The window applies a size (the font box, the grid's
// font and row height); the step says which.

#include "catalogue/history.h"

#include <functional>

class FontSizeStep : public CatalogueStep {
public:
    FontSizeStep(int before, int after, std::function<void(int)> applySize);

protected:
    void apply() override;
    void revert() override;

private:
    int before_;
    int after_;
    std::function<void(int)> applySize_;
};
