// What the graph canvas needs of the browser that jsdom lacks: a ResizeObserver that
// only has to exist, and a DOMMatrixReadOnly, which the canvas reads its zoom from when
// it measures handles.
export function installCanvasDom(): void {
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  } as unknown as typeof ResizeObserver
  ;(window as unknown as Record<string, unknown>).DOMMatrixReadOnly ??= class {
    m22 = 1
  }
}
