// Program entry point; the application shell takes over from here.
int main() { return 0; }
