// A syntax error on line 5.
on start {
  int x;
  x = 1;
  x = x + ;
}
