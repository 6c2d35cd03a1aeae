// The target that owns the tree's precompiled Qt header; it has no code of
// its own.
