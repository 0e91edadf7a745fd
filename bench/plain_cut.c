/* The yardstick for d88cut's start-up: a plain C program that reads a
 * standard D88 image once and writes the same 19 files, each through a
 * temporary and a rename, announcing each as d88cut does. It knows only
 * standard disks (16 sectors of 256 bytes per track) and checks nothing it
 * does not need to. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

struct cut {
    const char *name;
    int track, sector, length;
};

static const struct cut cuts[] = {
    {"PROG", 0, 2, 0x5F00},   {"FMDRV", 39, 5, 0x1000}, {"PSGDRV", 40, 5, 0x1000},
    {"MA000", 40, 12, 0xF00}, {"MA001", 57, 7, 0x800},  {"MA002", 57, 15, 0x800},
    {"MA003", 58, 7, 0x800},  {"MA004", 58, 15, 0x800}, {"MA005", 59, 7, 0x800},
    {"MA006", 59, 15, 0x800}, {"MA007", 73, 6, 0x900},  {"MB000", 41, 11, 0xF00},
    {"MB001", 55, 3, 0x600},  {"MB002", 55, 9, 0x700},  {"MB003", 55, 15, 0x700},
    {"MB004", 56, 5, 0x700},  {"MB005", 56, 11, 0x600}, {"MB006", 57, 1, 0x700},
    {"MB007", 73, 2, 0x400},
};

static unsigned long le32(const unsigned char *p) {
    return p[0] | (unsigned long)p[1] << 8 | (unsigned long)p[2] << 16 | (unsigned long)p[3] << 24;
}

/* The data of sector r (ID R field) of track t, found by walking the track. */
static const unsigned char *sector(const unsigned char *image, long size, int t, int r) {
    unsigned long at = le32(image + 0x20 + 4 * t);
    int i;
    if (at == 0) return NULL;
    for (i = 0; i < 16 && at + 16 + 256 <= (unsigned long)size; ++i, at += 16 + 256) {
        if (image[at + 2] == r) return image + at + 16;
    }
    return NULL;
}

int main(int argc, char **argv) {
    static unsigned char image[1 << 20], out[0x6000];
    FILE *in;
    long size;
    size_t i;
    if (argc != 2 || (in = fopen(argv[1], "rb")) == NULL) return 1;
    size = (long)fread(image, 1, sizeof image, in);
    fclose(in);
    for (i = 0; i < sizeof cuts / sizeof cuts[0]; ++i) {
        const struct cut *c = &cuts[i];
        char temporary[64];
        int t = c->track, r = c->sector, got, fd;
        for (got = 0; got < c->length; got += 256) {
            const unsigned char *data = sector(image, size, t, r);
            if (data == NULL) break;
            memcpy(out + got, data, 256);
            if (++r > 16) r = 1, ++t;
        }
        if (got == 0) continue;
        printf("cutting ... %s\n", c->name);
        snprintf(temporary, sizeof temporary, "%s.plain-%d.tmp", c->name, (int)getpid());
        fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd < 0 || write(fd, out, (size_t)c->length) != c->length || close(fd) != 0 ||
            rename(temporary, c->name) != 0) {
            return 1;
        }
    }
    return 0;
}
