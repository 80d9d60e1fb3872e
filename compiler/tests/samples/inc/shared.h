// Found through -L.
variables {
  const int SHARED_VALUE = 42;
}
