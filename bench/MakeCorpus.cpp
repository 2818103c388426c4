// morvantel-corpus: writes one of the benchmark texts to a file.
//
//     morvantel-corpus KIND BYTES OUTPUT
//
// KIND is source, prose, blank-heavy, long-lines, japanese-source or japanese-prose. The same
// arguments always give the same file.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/Corpus.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: morvantel-corpus source|prose|blank-heavy|long-lines|japanese-source|"
                     "japanese-prose BYTES OUTPUT\n");
        return 2;
    }
    const auto kind = morvantel::bench::CorpusKindNamed(argv[1]);
    char* rest = nullptr;
    const unsigned long long size = std::strtoull(argv[2], &rest, 10);
    if (!kind || rest == argv[2] || *rest != '\0') {
        std::fprintf(stderr, "morvantel-corpus: unknown kind or size: %s %s\n", argv[1], argv[2]);
        return 2;
    }
    const std::string text = morvantel::bench::GenerateCorpus(*kind, size);
    std::FILE* file = std::fopen(argv[3], "wb");
    if (file == nullptr) {
        std::perror(argv[3]);
        return 1;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written) {
        std::perror(argv[3]);
        return 1;
    }
    return 0;
}
