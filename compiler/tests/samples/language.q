// Functions, statements, operators and literals of the language.
variables {
  const int SIZE = 8;
  const float SCALE = 0.1, HUGE_VALUE = 1.7976931348623157e308;
  const char GREETING[] = "Tab\tQuote\" Backslash\\ Octal\0101 Hex\x42";
  int table[SIZE];
  float samples[SIZE] = {1.5, -2.25, 1e-3, 6.02214076e23, 2.2250738585072014e-308, 0.3};
  char name[32] = "zelmar";
  byte flags = 0xA5;
  int grid[3][4];
  static int calls;
}

int square(int x) {
  return x * x;
}

float average(const float values[], int count) {
  float sum = 0;
  int i;
  for (i = 0; i < count; i++) {
    sum += values[i];
  }
  if (count == 0)
    return 0;
  return sum / count;
}

void fill(int value) {
  int i = 0;
  while (i < SIZE) {
    table[i] = value + i;
    i += 1;
  }
  do {
    i--;
  } while (i > 0);
}

int classify(int n) {
  switch (n) {
  case 0:
    return 10;
  case 1:
  case 2:
    return 20;
  default:
    break;
  }
  return -1;
}

on start {
  int a = 1 + 2 << 3;
  int b = 6 & 3 == 2;
  int c = ~0x0F ^ 0x33 | 0x100;
  float f = (float) a * SCALE - 3.5e2;
  char ch = 'Z';
  fill(square(3));
  a = classify(b) % 7;
  a <<= 2;
  a >>= 1;
  a |= 0x40;
  a &= ~1;
  a ^= 0x55;
  a -= 'A';
  a *= -3;
  a /= 2;
  a %= 1000;
  if (a > 10 && b != 0 || !c) {
    f = average(samples, SIZE);
  } else if (a <= -10) {
    f = -f;
  } else {
    f = f / 2 + (int) f;
  }
  grid[1][2] = sizeof(int) + sizeof(table);
  ch = name[1];
  flags = (byte) (flags + ch);
  calls++;
}

on stop {
  calls = 0;
}
