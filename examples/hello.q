// A first script: greets on start, counts with a timer, and stops after ten ticks.
variables {
  const int LIMIT = 10;
  Timer tick;
  int count = 0;
}

on start {
  printf("Hello from the script\n");
  tick.timeout = 100;
  timerStart(tick, FOREVER);
}

on Timer tick {
  count++;
  printf("tick %d\n", count);
  if (count >= LIMIT) {
    timerCancel(tick);
  }
}

on stop {
  printf("Bye after %d ticks\n", count);
}
