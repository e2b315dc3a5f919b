// Access to the command line's positional arguments.
#ifndef CPCONV_CLI_ARGUMENTS_H
#define CPCONV_CLI_ARGUMENTS_H

// argv[position], or null when the command line has fewer arguments: a
// missing argument is never read, it is simply absent.
const char* argument_at(int argc, char* argv[], int position);

#endif
