import { invoke, listen, type EventHandler, type InvokeArgs, type UnlistenFn } from './core'
import { currentTransport } from './transport'

export const CLOSE_REQUESTED_EVENT = 'velto://close-requested'
export const FOCUS_CHANGED_EVENT = 'velto://focus-changed'

export interface PhysicalSize {
  width: number
  height: number
}

export interface PhysicalPosition {
  x: number
  y: number
}

/** Handed to close handlers; a handler that wants the window kept calls preventDefault. */
export interface CloseRequest {
  preventDefault(): void
  isPreventDefault(): boolean
}

export type CloseRequestedHandler = (request: CloseRequest) => void | Promise<void>

// ---- close interception --------------------------------------------------------
// The shell only holds a close back while the page says it has handlers, so the
// count of handlers is mirrored to it whenever it crosses zero.

const closeHandlers = new Map<number, CloseRequestedHandler>()
let nextCloseHandlerId = 1
let closeListener: Promise<UnlistenFn> | undefined
let reportedHandled = false

function reportCloseHandled(): void {
  const handled = closeHandlers.size > 0
  if (handled === reportedHandled) return
  reportedHandled = handled
  invoke('plugin:window|set_close_handled', { handled }).catch((err) => {
    console.warn('Failed to tell the shell about close handlers:', err)
  })
}

async function runCloseHandlers(): Promise<void> {
  let prevented = false
  const request: CloseRequest = {
    preventDefault: () => {
      prevented = true
    },
    isPreventDefault: () => prevented,
  }
  for (const handler of [...closeHandlers.values()]) {
    try {
      await handler(request)
    } catch (err) {
      console.error('Close handler failed:', err)
    }
  }
  if (!prevented) await invoke('plugin:window|confirm_close')
}

function ensureCloseListener(): void {
  if (closeListener) return
  closeListener = listen(CLOSE_REQUESTED_EVENT, () => {
    runCloseHandlers().catch((err) => console.error('Failed to close the window:', err))
  })
}

/** Forgets the close handlers (tests start from a clean page). */
export function resetWindowState(): void {
  closeHandlers.clear()
  nextCloseHandlerId = 1
  closeListener = undefined
  reportedHandled = false
}

// ---- the current window -----------------------------------------------------------

export interface ShellWindow {
  readonly label: string
  isFocused(): Promise<boolean>
  isMaximized(): Promise<boolean>
  isMinimized(): Promise<boolean>
  isVisible(): Promise<boolean>
  startDragging(): Promise<void>
  minimize(): Promise<void>
  maximize(): Promise<void>
  unmaximize(): Promise<void>
  show(): Promise<void>
  hide(): Promise<void>
  setFocus(): Promise<void>
  close(): Promise<void>
  innerSize(): Promise<PhysicalSize>
  outerPosition(): Promise<PhysicalPosition>
  scaleFactor(): Promise<number>
  title(): Promise<string>
  /** The handler runs when the window manager asks to close this window. */
  onCloseRequested(handler: CloseRequestedHandler): Promise<UnlistenFn>
  /** The handler gets `true` when the window gains the focus, `false` when it loses it. */
  onFocusChanged(handler: EventHandler<boolean>): Promise<UnlistenFn>
}

export function currentLabel(): string {
  const transport = currentTransport()
  return transport?.label ?? transport?.window?.label ?? 'main'
}

function op<T>(name: string, args: InvokeArgs = {}): Promise<T> {
  return invoke<T>(`plugin:window|${name}`, args)
}

function voidOp(name: string): () => Promise<void> {
  return async () => {
    await op(name)
  }
}

export function getCurrentWindow(): ShellWindow {
  return {
    get label() {
      return currentLabel()
    },
    isFocused: () => op<boolean>('is_focused'),
    isMaximized: () => op<boolean>('is_maximized'),
    isMinimized: () => op<boolean>('is_minimized'),
    isVisible: () => op<boolean>('is_visible'),
    startDragging: voidOp('start_dragging'),
    minimize: voidOp('minimize'),
    maximize: voidOp('maximize'),
    unmaximize: voidOp('unmaximize'),
    show: voidOp('show'),
    hide: voidOp('hide'),
    setFocus: voidOp('set_focus'),
    close: voidOp('close'),
    innerSize: () => op<PhysicalSize>('inner_size'),
    outerPosition: () => op<PhysicalPosition>('outer_position'),
    scaleFactor: () => op<number>('scale_factor'),
    title: () => op<string>('title'),
    onCloseRequested(handler) {
      ensureCloseListener()
      const id = nextCloseHandlerId++
      closeHandlers.set(id, handler)
      reportCloseHandled()
      return Promise.resolve(() => {
        if (closeHandlers.delete(id)) reportCloseHandled()
      })
    },
    onFocusChanged: (handler) => listen(FOCUS_CHANGED_EVENT, handler),
  }
}
