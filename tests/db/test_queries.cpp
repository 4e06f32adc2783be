// Saved-query contracts.
