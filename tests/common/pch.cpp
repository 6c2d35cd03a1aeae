// The precompiled header's own unit: the header is all it compiles.
