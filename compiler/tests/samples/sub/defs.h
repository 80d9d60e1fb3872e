// Included from includes.q.
variables {
  const int LEVEL = 2;
}
