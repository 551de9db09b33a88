// Holding F1 reads the pointer position every 50 ms for the mouse editors. The
// key is a global hot key so it works while another window has the focus; when
// it cannot be bound, F1 pressed in the page does the same.
import { onBeforeUnmount, onMounted, ref, unref, type Ref } from 'vue'
import { listen, type UnlistenFn } from '@/shell'
import { getCurrentMousePosition } from '@/services/api/capture'
import { registerNativeShortcut, unregisterNativeShortcut } from '@/services/api/shortcuts'

export const CAPTURE_KEY = 'F1'
export const CAPTURE_TARGET = 'mouse-position-capture'
export const CAPTURE_INTERVAL_MS = 50

export interface PositionCaptureOptions {
  isEnabled: boolean | Ref<boolean>
  onPositionUpdate: (x: number, y: number) => void
}

export function usePositionCapture(options: PositionCaptureOptions) {
  const isF1Pressed = ref(false)
  let timer: ReturnType<typeof setInterval> | undefined
  let unlisteners: UnlistenFn[] = []
  let registered = false
  let pageKeys = false
  let alive = true

  async function captureMousePosition(): Promise<void> {
    try {
      const p = await getCurrentMousePosition()
      if (isF1Pressed.value && unref(options.isEnabled)) options.onPositionUpdate(p.x, p.y)
    } catch (error) {
      console.error('[PositionCapture] Failed to read the pointer position', error)
    }
  }

  function press() {
    if (isF1Pressed.value || !unref(options.isEnabled)) return
    isF1Pressed.value = true
    void captureMousePosition()
    timer = setInterval(() => void captureMousePosition(), CAPTURE_INTERVAL_MS)
  }
  function release() {
    isF1Pressed.value = false
    clearInterval(timer)
    timer = undefined
  }
  const isCaptureKey = (payload: unknown) =>
    String((payload as { shortcut?: unknown } | null)?.shortcut ?? '').toUpperCase() === CAPTURE_KEY

  function onKeyDown(event: KeyboardEvent) {
    if (event.key !== CAPTURE_KEY) return
    event.preventDefault()
    press()
  }
  function onKeyUp(event: KeyboardEvent) {
    if (event.key === CAPTURE_KEY) release()
  }
  function listenToPageKeys() {
    if (pageKeys) return
    pageKeys = true
    window.addEventListener('keydown', onKeyDown)
    window.addEventListener('keyup', onKeyUp)
  }

  onMounted(async () => {
    try {
      const pressed = await listen('shortcut-pressed', (e) => isCaptureKey(e.payload) && press())
      const released = await listen('shortcut-released', (e) => isCaptureKey(e.payload) && release())
      unlisteners = [pressed, released]
      if (!alive) unlisteners.forEach((u) => u())
    } catch (error) {
      console.error('[PositionCapture] Failed to listen to the capture key', error)
    }
    try {
      await registerNativeShortcut({ shortcut: CAPTURE_KEY, filePath: CAPTURE_TARGET, fileName: 'Position Capture' })
      registered = true
      if (!alive) void unregister()
    } catch (error) {
      console.error('[PositionCapture] Failed to register F1, using the page keys', error)
      if (alive) listenToPageKeys()
    }
  })

  async function unregister() {
    registered = false
    try {
      await unregisterNativeShortcut(CAPTURE_KEY)
    } catch (error) {
      console.error('[PositionCapture] Failed to unregister F1', error)
    }
  }

  onBeforeUnmount(() => {
    alive = false
    release()
    unlisteners.forEach((u) => u())
    unlisteners = []
    if (registered) void unregister()
    window.removeEventListener('keydown', onKeyDown)
    window.removeEventListener('keyup', onKeyUp)
  })

  return { isF1Pressed, captureMousePosition }
}
