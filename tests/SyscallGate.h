// Runs a program that is held at its first call of chosen system calls, so
// that a test can signal it at exactly that point (Linux: seccomp's user
// notification, which keeps the call waiting until a signal ends it).
#pragma once

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace d88test {

class SyscallGate {
public:
    SyscallGate() = default;
    SyscallGate(const SyscallGate&) = delete;
    SyscallGate& operator=(const SyscallGate&) = delete;
    ~SyscallGate() {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
        if (listener_ >= 0) ::close(listener_);
    }

    // Starts program with args in cwd, its output in the two files, with
    // the default action for every signal. False, with why, when the gate
    // cannot be set up on this system.
    bool start(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
               const std::vector<int>& gated, const std::string& out, const std::string& err,
               std::string& why) {
        int channel[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) {
            why = std::strerror(errno);
            return false;
        }
        child_ = ::fork();
        if (child_ == 0) {
            ::close(channel[0]);
            runChild(program, args, cwd, gated, out, err, channel[1]);
        }
        ::close(channel[1]);
        int error = 0;
        listener_ = receiveListener(channel[0], error);
        ::close(channel[0]);
        if (listener_ < 0) why = std::string("no seccomp listener: ") + std::strerror(error);
        return listener_ >= 0;
    }

    // Waits until the program is held in a gated call; returns its number,
    // or -1 when it ended or was not held within the time.
    long waitHeld(int milliseconds) {
        pollfd ready{listener_, POLLIN, 0};
        if (::poll(&ready, 1, milliseconds) != 1 || (ready.revents & POLLIN) == 0) return -1;
        seccomp_notif notification{};
        if (::ioctl(listener_, SECCOMP_IOCTL_NOTIF_RECV, &notification) != 0) return -1;
        held_ = notification.id;
        return notification.data.nr;
    }

    // Lets the held call run on as if it had never been gated (Linux 5.5
    // and later); false where the system cannot.
    bool proceed() {
#ifdef SECCOMP_USER_NOTIF_FLAG_CONTINUE
        seccomp_notif_resp response{};
        response.id = held_;
        response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        return ::ioctl(listener_, SECCOMP_IOCTL_NOTIF_SEND, &response) == 0;
#else
        return false;
#endif
    }

    // Sends signal and waits for the program to end; returns its wait
    // status, or -1 when it did not end within 10 seconds.
    int signalAndWait(int signal) {
        ::kill(child_, signal);
        for (int waited = 0; waited < 1000; ++waited) {
            int status = 0;
            if (::waitpid(child_, &status, WNOHANG) == child_) {
                child_ = -1;
                return status;
            }
            ::usleep(10000);
        }
        return -1;
    }

private:
    [[noreturn]] static void runChild(const std::string& program, const std::vector<std::string>& args,
                                      const std::string& cwd, const std::vector<int>& gated,
                                      const std::string& out, const std::string& err, int channel) {
        for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (outFd < 0 || errFd < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0 || ::chdir(cwd.c_str()) != 0) {
            ::_exit(127);
        }
        // Each gated call number is answered by the listener; every other call runs.
        std::vector<sock_filter> filter = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<__u32>(offsetof(seccomp_data, nr)))};
        for (const int nr : gated) {
            filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(nr), 0, 1));
            filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
        }
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        sock_fprog prog{static_cast<unsigned short>(filter.size()), filter.data()};
        int listener = -1;
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0) {
            listener = static_cast<int>(
                ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &prog));
        }
        sendListener(channel, listener, errno);
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        if (listener >= 0) ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }

    // The listener, or the errno of the failure, as one message with the
    // descriptor passed alongside.
    static void sendListener(int channel, int listener, int error) {
        char byte = listener >= 0 ? 0 : static_cast<char>(error);
        iovec data{&byte, 1};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msghdr message{};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        if (listener >= 0) {
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            cmsghdr* header = CMSG_FIRSTHDR(&message);
            header->cmsg_level = SOL_SOCKET;
            header->cmsg_type = SCM_RIGHTS;
            header->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(header), &listener, sizeof(int));
        }
        ::sendmsg(channel, &message, 0);
        if (listener >= 0) ::close(listener);
    }

    static int receiveListener(int channel, int& error) {
        char byte = 0;
        iovec data{&byte, 1};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msghdr message{};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        if (::recvmsg(channel, &message, MSG_CMSG_CLOEXEC) != 1) {
            error = EPIPE;
            return -1;
        }
        const cmsghdr* header = CMSG_FIRSTHDR(&message);
        if (header == nullptr || header->cmsg_type != SCM_RIGHTS) {
            error = byte;
            return -1;
        }
        int listener = -1;
        std::memcpy(&listener, CMSG_DATA(header), sizeof(int));
        return listener;
    }

    pid_t child_ = -1;
    int listener_ = -1;
    __u64 held_ = 0;
};

}  // namespace d88test
