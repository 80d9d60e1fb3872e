// Written on Windows: CR LF line ends and a Latin-1 byte (é).
variables {
  char text[8] = "café";
}

on start {
  text[0] = 0x43;
}
