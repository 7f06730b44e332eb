// Links one library of the main program, whole, with what lies below it and
// nothing above: every symbol it needs must come from itself or lower.
int main()
{
    return 0;
}
