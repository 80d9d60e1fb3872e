// Hooks of every kind that needs no database.
variables {
  Timer tick;
  int presses;
  CanMessage frame;
}

envvar {
  int Counter;
  float Level;
  char Text[64];
}

on start {
  tick.timeout = 250;
  timerStart(tick, FOREVER);
  canSetBitrate(canBITRATE_500K);
  canBusOn();
}

on Timer tick {
  frame.id = 0x123;
  frame.dlc = 2;
  frame.data[0] = presses;
  canWrite(frame);
}

on key 'a' {
  presses++;
}

on key * {
  presses = 0;
}

on envvar Counter {
  int value;
  envvarGetValue(Counter, value);
  envvarSetValue(Level, value * 0.5);
}

on CanMessage <0> 0x100 {
  printf("id %x\n", this.id);
}

on CanMessage <*> 0x18FEF100x {
}

on stop {
  canBusOff();
}
