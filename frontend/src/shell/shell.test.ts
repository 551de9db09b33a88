import { afterEach, describe, expect, it, vi } from 'vitest'
import { installFakeShell, type FakeShell } from './fake'
import { callsSettled, emit, getCurrentWindow, invoke, listen, loadStore, type ShellEvent } from './index'

let shell: FakeShell

afterEach(() => {
  shell?.uninstall()
  vi.restoreAllMocks()
})

describe('invoke', () => {
  it.each([
    ['a value', 42],
    ['null', null],
    ['an object', { macroId: 'm1', showOverlay: true }],
  ])('resolves with %s', async (_name, value) => {
    shell = installFakeShell({ commands: { some_command: () => value } })
    await expect(invoke('some_command', { a: 1 })).resolves.toEqual(value)
    expect(shell.callsOf('some_command')).toEqual([{ a: 1 }])
  })

  it.each([
    ['a command error object', { category: 'timeout', message: 'Timed out' }],
    ['a plain text', 'Main window not found'],
    ['an AppError object', { System: { Permission: { details: 'HotKey already exists' } } }],
  ])('rejects with %s unchanged', async (_name, error) => {
    shell = installFakeShell({
      commands: {
        failing: () => {
          throw error
        },
      },
    })
    await expect(invoke('failing')).rejects.toBe(error)
  })

  it('sends an empty argument object by default', async () => {
    shell = installFakeShell({ commands: { no_args: () => null } })
    await invoke('no_args')
    expect(shell.callsOf('no_args')).toEqual([{}])
  })

  it('tells when every call made before asking has its answer, failed ones included, whatever comes later', async () => {
    const answers: Array<() => void> = []
    shell = installFakeShell({
      commands: {
        slow: () => new Promise<null>((resolve) => answers.push(() => resolve(null))),
        failing: () => {
          throw 'no'
        },
      },
    })
    let settled = false
    void invoke('slow')
    void invoke('slow')
    void invoke('failing').catch(() => {})
    void callsSettled().then(() => (settled = true))
    await vi.waitFor(() => expect(answers.length).toBe(2))
    void invoke('slow') // made after asking: not waited for
    answers.shift()!()
    // The tasks that would have announced a wrong settling have run by now.
    for (let i = 0; i < 3; i++) await new Promise((r) => setTimeout(r))
    expect(settled).toBe(false)
    answers.shift()!()
    await vi.waitFor(() => expect(settled).toBe(true))
    expect(answers.length).toBe(1)
  })

  it('rejects, never throws, when there is no shell', async () => {
    shell = installFakeShell()
    shell.uninstall()
    await expect(invoke('anything')).rejects.toBeInstanceOf(Error)
  })
})

describe('events', () => {
  it('queues events until the page connects, then delivers them in order', async () => {
    shell = installFakeShell()
    shell.emit('macro-executed', 'first')
    shell.emit('macro-executed', 'second')
    const seen: unknown[] = []
    await listen('macro-executed', (e) => seen.push(e.payload))
    expect(seen).toEqual(['first', 'second'])
  })

  it('hands every event to an outside tap as well, whether it was set before or after the page connected', async () => {
    shell = installFakeShell()
    const tapped: unknown[][] = []
    window.__veltoEventTap = (name, payload) => tapped.push([name, payload])
    shell.emit('macro-executed', 'queued')
    const seen: unknown[] = []
    await listen('macro-executed', (e) => seen.push(e.payload))
    shell.emit('shortcut-pressed', 'no page listener')
    const later: unknown[][] = []
    window.__veltoEventTap = (name, payload) => later.push([name, payload])
    shell.emit('macro-executed', 'after')
    expect(seen).toEqual(['queued', 'after'])
    expect(tapped).toEqual([
      ['macro-executed', 'queued'],
      ['shortcut-pressed', 'no page listener'],
    ])
    expect(later).toEqual([['macro-executed', 'after']])
    delete window.__veltoEventTap
  })

  it('gives each listener its own id and stops after unlisten', async () => {
    shell = installFakeShell()
    const got: ShellEvent[] = []
    const stopA = await listen('backend-error', (e) => got.push(e))
    await listen('backend-error', (e) => got.push(e))
    shell.emit('backend-error', { category: 'panic', message: 'boom' })
    expect(got.map((e) => e.event)).toEqual(['backend-error', 'backend-error'])
    expect(new Set(got.map((e) => e.id)).size).toBe(2)
    expect(got[0].payload).toEqual({ category: 'panic', message: 'boom' })

    stopA()
    stopA() // a second call is harmless
    got.length = 0
    shell.emit('backend-error', null)
    expect(got).toHaveLength(1)
    expect(got[0].id).not.toBe(1)
  })

  it('does not hand other events to a listener', async () => {
    shell = installFakeShell()
    const handler = vi.fn()
    await listen('macro-execution-started', handler)
    shell.emit('macro-execution-stopped', {})
    expect(handler).not.toHaveBeenCalled()
  })

  it('keeps delivering to the others when one listener throws', async () => {
    shell = installFakeShell()
    vi.useFakeTimers()
    const second = vi.fn()
    await listen('f9-pressed', () => {
      throw new Error('listener fault')
    })
    await listen('f9-pressed', second)
    shell.emit('f9-pressed', undefined)
    expect(second).toHaveBeenCalledTimes(1)
    expect(() => vi.runAllTimers()).toThrow('listener fault')
    vi.useRealTimers()
  })

  it('emit reaches this window too, with or without payload', async () => {
    shell = installFakeShell()
    const seen: unknown[] = []
    await listen('macros-changed', (e) => seen.push(e.payload))
    await emit('macros-changed')
    await emit('macros-changed', { id: 'x' })
    await shell.flush()
    expect(shell.callsOf('plugin:event|emit')).toEqual([
      { event: 'macros-changed' },
      { event: 'macros-changed', payload: { id: 'x' } },
    ])
    expect(seen).toEqual([undefined, { id: 'x' }])
  })
})

describe('close interception', () => {
  it('closes at once while the page has no close handler', () => {
    shell = installFakeShell()
    shell.requestClose()
    expect(shell.closed).toBe(true)
  })

  it('tells the shell as handlers come and go', async () => {
    shell = installFakeShell()
    const win = getCurrentWindow()
    const stopA = await win.onCloseRequested(() => {})
    const stopB = await win.onCloseRequested(() => {})
    stopA()
    await shell.flush()
    expect(shell.closeHandled).toBe(true)
    stopB()
    await shell.flush()
    expect(shell.callsOf('plugin:window|set_close_handled')).toEqual([{ handled: true }, { handled: false }])
    expect(shell.closeHandled).toBe(false)
  })

  it('keeps the window when a handler prevents the close', async () => {
    shell = installFakeShell()
    const handler = vi.fn((request) => request.preventDefault())
    await getCurrentWindow().onCloseRequested(handler)
    await shell.flush()
    shell.requestClose()
    await shell.flush()
    expect(handler).toHaveBeenCalledTimes(1)
    expect(shell.callsOf('plugin:window|confirm_close')).toHaveLength(0)
    expect(shell.closed).toBe(false)
  })

  it('confirms the close when no handler prevents it, after async handlers finish', async () => {
    shell = installFakeShell()
    const order: string[] = []
    await getCurrentWindow().onCloseRequested(async () => {
      await Promise.resolve()
      order.push('handler done')
    })
    shell.handle('plugin:window|confirm_close', () => {
      order.push('confirmed')
      return null
    })
    await shell.flush()
    shell.requestClose()
    await shell.flush()
    expect(order).toEqual(['handler done', 'confirmed'])
  })

  it('still confirms when a handler fails without preventing', async () => {
    shell = installFakeShell()
    vi.spyOn(console, 'error').mockImplementation(() => {})
    await getCurrentWindow().onCloseRequested(() => {
      throw new Error('broken')
    })
    await shell.flush()
    shell.requestClose()
    await shell.flush()
    expect(shell.closed).toBe(true)
  })
})

describe('window and store', () => {
  it('reports focus changes and the focus state', async () => {
    shell = installFakeShell({ focused: false })
    const win = getCurrentWindow()
    expect(await win.isFocused()).toBe(false)
    const seen: boolean[] = []
    await win.onFocusChanged((e) => seen.push(e.payload))
    shell.setFocused(true)
    expect(seen).toEqual([true])
    expect(win.label).toBe('main')
  })

  it('reads back what was set and saved, and refuses paths outside the data folder', async () => {
    shell = installFakeShell()
    const store = await loadStore('recent-applications.json')
    expect(await store.get('recent-applications')).toBeNull()
    await store.set('recent-applications', [{ processName: 'gedit', lastUsed: 1 }])
    await store.save()
    expect(shell.storeFiles.get('recent-applications.json')?.get('recent-applications')).toEqual([
      { processName: 'gedit', lastUsed: 1 },
    ])
    await expect(loadStore('../outside.json')).rejects.toMatch(/Invalid store path/)
    await expect(loadStore('/etc/passwd')).rejects.toMatch(/Invalid store path/)
  })
})
