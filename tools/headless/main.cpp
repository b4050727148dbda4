// The headless runner. The shell fills this in.
int main() { return 0; }
