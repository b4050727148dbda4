// Process entry of the game. The shell fills this in.
int main() { return 0; }
