// Start-up is written with the window (see ui/); this placeholder keeps the build whole.
int main() { return 0; }
