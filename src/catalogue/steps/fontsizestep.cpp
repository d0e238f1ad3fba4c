/*
 * Passes the new size to a callback when done and the old one when undone; the cursor stays put.
 */
#include "catalogue/steps/fontsizestep.h"

#include <utility>

FontSizeStep::FontSizeStep(int before, int after, std::function<void(int)> applySize)
    : CatalogueStep(QStringLiteral("Fonttikoko"))
    , before_(before)
    , after_(after)
    , applySize_(std::move(applySize)) {}

void FontSizeStep::apply() {
    applySize_(after_);
}

void FontSizeStep::revert() {
    applySize_(before_);
}
