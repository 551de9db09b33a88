// A last chance to save when the window closes: inside the shell the close
// request waits for every handler in turn; in a plain browser the page's
// "beforeunload" runs them (without being able to wait for them).
import { getCurrentInstance, onMounted, onUnmounted } from 'vue'
import { getCurrentWindow, type UnlistenFn } from '@/shell'
import { currentTransport } from '@/shell/transport'

export type BeforeUnloadHandler = () => Promise<void>

export function useBeforeUnloadHandlers() {
  const handlers: BeforeUnloadHandler[] = []
  let unlisten: UnlistenFn | undefined
  let disposed = false

  async function runAll(): Promise<void> {
    for (const handler of [...handlers]) {
      try {
        await handler()
      } catch (failure) {
        console.error('A close-time handler failed:', failure)
      }
    }
  }

  const onBeforeUnload = () => {
    void runAll()
  }

  function attach(): void {
    if (currentTransport()) {
      void getCurrentWindow()
        .onCloseRequested(() => runAll())
        .then((stop) => {
          if (disposed) stop()
          else unlisten = stop
        })
    } else {
      window.addEventListener('beforeunload', onBeforeUnload)
    }
  }

  function detach(): void {
    disposed = true
    unlisten?.()
    unlisten = undefined
    window.removeEventListener('beforeunload', onBeforeUnload)
  }

  if (getCurrentInstance()) {
    onMounted(attach)
    onUnmounted(detach)
  }

  return {
    addBeforeUnloadHandler(handler: BeforeUnloadHandler): void {
      handlers.push(handler)
    },
    removeBeforeUnloadHandler(handler: BeforeUnloadHandler): void {
      const index = handlers.indexOf(handler)
      if (index !== -1) handlers.splice(index, 1)
    },
  }
}
