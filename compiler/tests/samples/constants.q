// Uses the constants given with -D on the command line.
variables {
  int limit = LIMIT;
  char label[16] = NAME;
}

on start {
  int i;
  for (i = 0; i < LIMIT; i++) {
    printf("%s %d\n", NAME, i);
  }
}
