// An empty C++ program: the floor for any program's start on this machine.
int main() {
    return 0;
}
