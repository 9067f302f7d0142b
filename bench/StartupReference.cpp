// The start-up reference: the least a GLFW program does before its first frame is on
// screen. It opens a 900 x 640 window with a GLEW-initialised context, clears it, swaps once,
// prints "reference: frame 1 presented at T ns" (T on the steady clock) and exits.
#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <chrono>
#include <cstdio>

int main()
{
    if (!glfwInit()) {
        std::fprintf(stderr, "startup_reference: glfwInit failed\n");
        return 2;
    }
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(900, 640, "Startup reference", nullptr, nullptr);
    if (!window) {
        std::fprintf(stderr, "startup_reference: no window\n");
        glfwTerminate();
        return 2;
    }
    glfwMakeContextCurrent(window);
    if (glewInit() != GLEW_OK) {
        std::fprintf(stderr, "startup_reference: glewInit failed\n");
        glfwTerminate();
        return 2;
    }
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glfwSwapBuffers(window);
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::printf("reference: frame 1 presented at %lld ns\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    std::fflush(stdout);
    glfwTerminate();
    return 0;
}
