// A stand-in for the desktop shell, for page tests: it installs a transport on
// `window.__VELTO__` that answers program commands from handlers the test
// gives, and plays the shell's part for events, window closing, focus, app
// information, store files and dialogs.
import { resetEvents } from './core'
import { resetWindowState, CLOSE_REQUESTED_EVENT, FOCUS_CHANGED_EVENT } from './window'
import type { AppInfo, EventSink, VeltoTransport } from './transport'
import type { ShellEventName } from './events'

export type CommandHandler = (args: Record<string, unknown>) => unknown

export interface FakeShellOptions {
  label?: string
  app?: AppInfo
  focused?: boolean
  /** Program commands and shell operations ("plugin:dialog|open" …) by name. */
  commands?: Record<string, CommandHandler>
  /** Store files already on disk: path → key → value. */
  storeFiles?: Record<string, Record<string, unknown>>
}

export interface FakeCall {
  cmd: string
  args: Record<string, unknown>
}

export interface FakeShell {
  readonly transport: VeltoTransport
  /** Every invoke the page made, in order. */
  readonly calls: FakeCall[]
  /** The arguments of every call of one command. */
  callsOf(cmd: string): Record<string, unknown>[]
  handle(cmd: string, handler: CommandHandler): void
  /**
   * An event from the back end or another window, delivered to this view; its payload
   * may be any value, as the shell's own are unchecked.
   */
  emit(name: ShellEventName, payload?: unknown): void
  /** The window manager asks to close this view's window. */
  requestClose(): void
  setFocused(focused: boolean): void
  readonly closed: boolean
  readonly closePending: boolean
  readonly closeHandled: boolean
  /** Store files as last saved: path → key → value. */
  readonly storeFiles: Map<string, Map<string, unknown>>
  /** Lets queued deliveries and replies run (and whatever awaits them). */
  flush(): Promise<void>
  uninstall(): void
}

export const DEFAULT_APP: AppInfo = { name: 'Velto', version: '0.3.0', identifier: 'com.velto.app' }

function storePathRefused(path: unknown): boolean {
  if (typeof path !== 'string' || path === '') return true
  if (path.startsWith('/') || path.startsWith('\\') || /^[a-zA-Z]:/.test(path)) return true
  return path.split(/[\\/]/).includes('..')
}

export function installFakeShell(options: FakeShellOptions = {}): FakeShell {
  resetEvents()
  resetWindowState()

  const label = options.label ?? 'main'
  const app = options.app ?? DEFAULT_APP
  const handlers = new Map<string, CommandHandler>(Object.entries(options.commands ?? {}))
  const calls: FakeCall[] = []
  const queued: [string, unknown][] = []
  const storeFiles = new Map<string, Map<string, unknown>>()
  const openStores = new Map<string, Map<string, unknown>>()
  for (const [path, content] of Object.entries(options.storeFiles ?? {})) {
    storeFiles.set(path, new Map(Object.entries(content)))
  }

  let sink: EventSink | undefined
  let focused = options.focused ?? true
  let closed = false
  let closePending = false
  let closeHandled = false

  const deliver = (name: string, payload: unknown) => {
    if (sink) sink(name, payload)
    else queued.push([name, payload])
  }

  const openStore = (path: string) => {
    let store = openStores.get(path)
    if (!store) {
      store = new Map(storeFiles.get(path) ?? [])
      openStores.set(path, store)
    }
    return store
  }

  const shellOperation = (cmd: string, args: Record<string, unknown>): unknown => {
    const [plugin, op] = cmd.slice('plugin:'.length).split('|')
    if (plugin === 'app') {
      if (op === 'version') return app.version
      if (op === 'name') return app.name
      if (op === 'identifier') return app.identifier
      if (op === 'set_theme') return null
    }
    if (plugin === 'event') {
      if (op === 'emit') {
        queueMicrotask(() => deliver(String(args.event), args.payload))
        return null
      }
      if (op === 'emit_to') {
        if (args.target === label) queueMicrotask(() => deliver(String(args.event), args.payload))
        return null
      }
    }
    if (plugin === 'window') {
      switch (op) {
        case 'is_focused':
          return focused
        case 'set_close_handled':
          closeHandled = args.handled === true
          return null
        case 'confirm_close':
          if (closePending) {
            closePending = false
            closed = true
          }
          return null
        case 'start_dragging':
        case 'minimize':
        case 'maximize':
        case 'unmaximize':
        case 'show':
        case 'hide':
        case 'set_focus':
          return null
        case 'close':
          closed = true
          return null
      }
    }
    if (plugin === 'store') {
      const path = args.path
      if (storePathRefused(path)) throw `Invalid store path: ${String(path)}`
      const store = openStore(path as string)
      const key = String(args.key)
      switch (op) {
        case 'load':
          return null
        case 'get':
          return store.has(key) ? store.get(key) : null
        case 'has':
          return store.has(key)
        case 'set':
          store.set(key, args.value)
          return null
        case 'delete':
          return store.delete(key)
        case 'keys':
          return [...store.keys()]
        case 'values':
          return [...store.values()]
        case 'entries':
          return [...store.entries()]
        case 'length':
          return store.size
        case 'clear':
        case 'reset':
          store.clear()
          return null
        case 'reload':
          openStores.set(path as string, new Map(storeFiles.get(path as string) ?? []))
          return null
        case 'save':
          storeFiles.set(path as string, new Map(store))
          return null
      }
    }
    throw `Command ${cmd} is not available yet`
  }

  const transport: VeltoTransport = {
    label,
    window: { label },
    app,
    invoke(cmd: string, args: Record<string, unknown> = {}) {
      calls.push({ cmd, args })
      return new Promise((resolve, reject) => {
        queueMicrotask(() => {
          try {
            const handler = handlers.get(cmd)
            let result: unknown
            if (handler) result = handler(args)
            else if (cmd.startsWith('plugin:')) result = shellOperation(cmd, args)
            else throw `Command ${cmd} not found`
            Promise.resolve(result).then(resolve, reject)
          } catch (err) {
            reject(err)
          }
        })
      })
    },
    setEventSink(fn: EventSink) {
      sink = fn
      for (const [name, payload] of queued.splice(0)) fn(name, payload)
    },
    deliver,
  }

  window.__VELTO__ = transport

  return {
    transport,
    calls,
    callsOf: (cmd) => calls.filter((call) => call.cmd === cmd).map((call) => call.args),
    handle: (cmd, handler) => {
      handlers.set(cmd, handler)
    },
    emit: (name, payload) => deliver(name, payload),
    requestClose() {
      if (!closeHandled) {
        closed = true
        return
      }
      closePending = true
      deliver(CLOSE_REQUESTED_EVENT, undefined)
    },
    setFocused(value) {
      focused = value
      deliver(FOCUS_CHANGED_EVENT, value)
    },
    get closed() {
      return closed
    },
    get closePending() {
      return closePending
    },
    get closeHandled() {
      return closeHandled
    },
    storeFiles,
    async flush() {
      // Microtasks only, so that it also works under fake timers.
      for (let i = 0; i < 100; i++) await Promise.resolve()
    },
    uninstall() {
      if (window.__VELTO__ === transport) delete window.__VELTO__
      resetEvents()
      resetWindowState()
    },
  }
}
