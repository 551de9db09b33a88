import { currentTransport, SHELL_MISSING, type VeltoTransport } from './transport'
import type { ShellEventName, ShellEvents } from './events'

export type InvokeArgs = Record<string, unknown>

/** What a listener receives for every emission of its event. */
export interface ShellEvent<T = unknown> {
  event: string
  /** The listener's own id, unique within this page. */
  id: number
  payload: T
}

export type EventHandler<T = unknown> = (event: ShellEvent<T>) => void
export type UnlistenFn = () => void

/**
 * Calls a program command (or a `plugin:<name>|<op>` shell operation).
 * Resolves with the command's result; rejects with its error value exactly as
 * the command produced it (an object, a text, …) so callers can classify it.
 */
export function invoke<T = unknown>(cmd: string, args: InvokeArgs = {}): Promise<T> {
  const transport = currentTransport()
  if (!transport) return Promise.reject(new Error(SHELL_MISSING))
  connect(transport)
  let reply: Promise<T>
  try {
    reply = Promise.resolve(transport.invoke(cmd, args)) as Promise<T>
  } catch (err) {
    return Promise.reject(err)
  }
  const settled = reply.then(
    () => undefined,
    () => undefined,
  )
  inFlight.add(settled)
  void settled.then(() => inFlight.delete(settled))
  return reply
}

// ---- calls in flight ----------------------------------------------------------

const inFlight = new Set<Promise<void>>()

/**
 * Resolves once every call made through `invoke` before it was asked has its answer (or
 * its failure), a task later so that the replies' own handlers have run: the data a view
 * asked for as it mounted has arrived. Calls made later do not hold it up, so a slow
 * background call elsewhere on the page cannot either. (Start-up figures mark Home's
 * readiness so.)
 */
export async function callsSettled(): Promise<void> {
  await Promise.all([...inFlight])
  await new Promise((resolve) => setTimeout(resolve))
}

// ---- events -----------------------------------------------------------------

const handlers = new Map<string, Map<number, EventHandler>>()
let nextListenerId = 1
let connectedTransport: VeltoTransport | undefined

function deliver(name: string, payload: unknown): void {
  // The shell has one sink, and it is the page's: whoever drives the window from outside
  // (an end-to-end test) watches the same events through the tap, never by taking the sink.
  const tap = typeof window === 'undefined' ? undefined : window.__veltoEventTap
  if (typeof tap === 'function') {
    try {
      tap(name, payload)
    } catch (err) {
      setTimeout(() => {
        throw err
      })
    }
  }
  const forEvent = handlers.get(name)
  if (!forEvent) return
  // A copy, so that a handler that unlistens (or listens) while it runs does
  // not change who receives this emission.
  for (const [id, handler] of [...forEvent]) {
    try {
      handler({ event: name, id, payload })
    } catch (err) {
      // One faulty listener must not keep the others from the event; the
      // error still surfaces through the page's global error handling.
      setTimeout(() => {
        throw err
      })
    }
  }
}

/** Routes the shell's events to this page's listeners (once per transport). */
export function connect(transport: VeltoTransport | undefined = currentTransport()): boolean {
  if (!transport) return false
  if (connectedTransport === transport) return true
  if (typeof transport.setEventSink !== 'function') return false
  connectedTransport = transport
  transport.setEventSink(deliver)
  return true
}

export function listen<K extends ShellEventName>(event: K, handler: EventHandler<ShellEvents[K]>): Promise<UnlistenFn> {
  const id = nextListenerId++
  let forEvent = handlers.get(event)
  if (!forEvent) {
    forEvent = new Map()
    handlers.set(event, forEvent)
  }
  forEvent.set(id, handler as EventHandler)
  // After registering, so events the shell queued for this name reach it.
  connect()
  const unlisten: UnlistenFn = () => {
    const current = handlers.get(event)
    if (!current) return
    current.delete(id)
    if (current.size === 0) handlers.delete(event)
  }
  return Promise.resolve(unlisten)
}

/** Like `listen`, but the handler runs for the first emission only. */
export async function once<K extends ShellEventName>(
  event: K,
  handler: EventHandler<ShellEvents[K]>,
): Promise<UnlistenFn> {
  let unlisten: UnlistenFn = () => {}
  unlisten = await listen(event, (message) => {
    unlisten()
    handler(message)
  })
  return unlisten
}

/** Sends an event to every window of the application, this one included. */
export async function emit<K extends ShellEventName>(event: K, payload?: ShellEvents[K]): Promise<void> {
  const args: InvokeArgs = { event }
  if (payload !== undefined) args.payload = payload
  await invoke('plugin:event|emit', args)
}

/** Sends an event to the window with the given label only. */
export async function emitTo<K extends ShellEventName>(
  target: string,
  event: K,
  payload?: ShellEvents[K],
): Promise<void> {
  const args: InvokeArgs = { target, event }
  if (payload !== undefined) args.payload = payload
  await invoke('plugin:event|emit_to', args)
}

/** Number of page listeners of an event (used by the window module and tests). */
export function listenerCount(event: ShellEventName): number {
  return handlers.get(event)?.size ?? 0
}

/** Forgets every listener and the connection; tests start from a clean page. */
export function resetEvents(): void {
  handlers.clear()
  nextListenerId = 1
  connectedTransport = undefined
}
