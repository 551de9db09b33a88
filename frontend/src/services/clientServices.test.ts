import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h, KeepAlive, nextTick, ref, watch, withDirectives } from 'vue'
import { mount } from '@vue/test-utils'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import { clockUserCount, useClock } from './clock'
import { resetExecutionBus, useExecutionBus } from './executionBus'
import { KeyValueStore, recentApplicationsStore } from './keyValueStore'
import { vKeyboardClick } from './keyboardClick'
import {
  pickRecentlyOpened,
  resetRecentMacros,
  toRecentMacroFile,
  useRecentMacros,
  type StoredMacro,
} from '../macros/recentMacros'

let shell: FakeShell

beforeEach(() => {
  shell = installFakeShell()
})

afterEach(() => {
  resetExecutionBus()
  vi.useRealTimers()
  vi.restoreAllMocks()
  shell.uninstall()
})

describe('useExecutionBus', () => {
  it('changes once for two notifications in the same millisecond', async () => {
    vi.useFakeTimers({ now: 5000 })
    const bus = useExecutionBus()
    const seen: number[] = []
    const stop = watch(bus.executionEventBus, (value) => seen.push(value))
    bus.notifyMacroExecuted()
    bus.notifyMacroExecuted()
    await nextTick()
    expect(seen).toEqual([5000])
    stop()
  })

  it('holds one subscription, follows "macro-executed", and stops after cleanup', async () => {
    vi.useFakeTimers({ now: 10_000 })
    const bus = useExecutionBus()
    await Promise.all([bus.initEventListener(), bus.initEventListener()])
    vi.setSystemTime(12_345)
    shell.emit('macro-executed', 'Backup')
    expect(bus.executionEventBus.value).toBe(12_345)

    bus.cleanup()
    vi.setSystemTime(20_000)
    shell.emit('macro-executed', 'Backup')
    expect(bus.executionEventBus.value).toBe(12_345)
  })

  it.each(['macro-execution-completed', 'macro-execution-failed', 'macro-execution-stopped'] as const)(
    'also follows the end of a tracked run (%s), such as one started by a hot key',
    async (event) => {
      vi.useFakeTimers({ now: 10_000 })
      const bus = useExecutionBus()
      await bus.initEventListener()
      vi.setSystemTime(13_000)
      shell.emit(event, { executionId: 'e1', macroId: 'm1' })
      expect(bus.executionEventBus.value).toBe(13_000)
      bus.cleanup()
      vi.setSystemTime(14_000)
      shell.emit(event, { executionId: 'e2', macroId: 'm1' })
      expect(bus.executionEventBus.value).toBe(13_000)
    },
  )

  it('keeps the subscription for the other users when one of them leaves, however often it leaves', async () => {
    vi.useFakeTimers({ now: 10_000 })
    const library = useExecutionBus()
    const history = useExecutionBus()
    await library.initEventListener()
    await history.initEventListener()
    library.cleanup()
    library.cleanup()
    vi.setSystemTime(11_000)
    shell.emit('macro-executed', 'Backup')
    expect(history.executionEventBus.value).toBe(11_000)

    history.cleanup()
    vi.setSystemTime(12_000)
    shell.emit('macro-executed', 'Backup')
    expect(history.executionEventBus.value).toBe(11_000)
  })

  it('follows the events for a list that mounts while another unmounts', async () => {
    vi.useFakeTimers({ now: 1_000 })
    shell.handle('get_all_macros', () => [])
    shell.handle('get_last_execution_by_macro', () => ({}))
    const Recent = defineComponent({
      setup() {
        useRecentMacros()
        return () => h('div')
      },
    })
    const home = mount(Recent)
    await shell.flush()
    const other = mount(Recent)
    home.unmount()
    await shell.flush()
    vi.setSystemTime(2_000)
    shell.emit('macro-executed', 'Backup')
    expect(useExecutionBus().executionEventBus.value).toBe(2_000)
    other.unmount()
  })

  it('drops a subscription that lands after its only user left', async () => {
    vi.useFakeTimers({ now: 1_000 })
    const bus = useExecutionBus()
    const before = bus.executionEventBus.value
    const joining = bus.initEventListener()
    bus.cleanup()
    await joining
    vi.setSystemTime(before + 1_000)
    shell.emit('macro-executed', 'Backup')
    expect(bus.executionEventBus.value).toBe(before)
  })
})

describe('useClock', () => {
  const User = defineComponent({
    setup() {
      const { currentTime } = useClock()
      return () => h('span', String(currentTime.value))
    },
  })

  it('ticks every second while a user is mounted and keeps its last value after', async () => {
    vi.useFakeTimers({ now: 1_000 })
    const a = mount(User)
    const b = mount(User)
    expect(clockUserCount()).toBe(2)
    vi.advanceTimersByTime(1000)
    await nextTick()
    expect(a.text()).toBe('2000')
    a.unmount()
    b.unmount()
    expect(clockUserCount()).toBe(0)
    vi.advanceTimersByTime(5000)
    const c = mount(User)
    expect(c.text()).toBe('2000')
    vi.advanceTimersByTime(1000)
    await nextTick()
    expect(c.text()).toBe('8000')
    c.unmount()
  })

  it('draws a user of a view put away only when that view shows again', async () => {
    vi.useFakeTimers({ now: 1_000 })
    let renders = 0
    const Kept = defineComponent({
      name: 'Kept',
      setup() {
        const { currentTime } = useClock()
        return () => (renders++, h('span', String(currentTime.value)))
      },
    })
    const keptShown = ref(true)
    const host = mount(
      defineComponent({
        setup: () => () => [h(KeepAlive, null, keptShown.value ? [h(Kept)] : []), h(User)],
      }),
    )
    vi.advanceTimersByTime(1000)
    await nextTick()
    expect(host.text()).toBe('20002000')
    keptShown.value = false
    await nextTick()
    const away = renders
    // The other user keeps the clock going.
    vi.advanceTimersByTime(3000)
    await nextTick()
    expect(host.text()).toBe('5000')
    expect(renders).toBe(away)
    keptShown.value = true
    await nextTick()
    await nextTick()
    expect(host.text()).toBe('50005000')
    host.unmount()
    expect(clockUserCount()).toBe(0)
  })
})

describe('KeyValueStore', () => {
  it('reads an empty list before the recent-applications file exists', async () => {
    expect(await recentApplicationsStore.get()).toEqual([])
  })

  it('writes and saves, then reads back, loading each file once', async () => {
    const store = new KeyValueStore()
    await store.set('recent-applications.json', 'recent-applications', [{ processName: 'gedit', lastUsed: 2 }])
    expect(await store.get('recent-applications.json', 'recent-applications', [])).toEqual([
      { processName: 'gedit', lastUsed: 2 },
    ])
    expect(shell.storeFiles.get('recent-applications.json')?.get('recent-applications')).toHaveLength(1)
    expect(shell.callsOf('plugin:store|load')).toHaveLength(1)
  })

  it('falls back on any read failure but lets write failures through', async () => {
    shell.handle('plugin:store|get', () => {
      throw 'store broken'
    })
    shell.handle('plugin:store|save', () => {
      throw 'disk full'
    })
    const store = new KeyValueStore()
    expect(await store.get('a.json', 'k', 'fallback')).toBe('fallback')
    await expect(store.set('a.json', 'k', 1)).rejects.toBe('disk full')
  })

  it('ignores unreadable entries of the recent-applications list', async () => {
    shell.uninstall()
    shell = installFakeShell({
      storeFiles: {
        'recent-applications.json': {
          'recent-applications': [{ processName: 'gedit', lastUsed: 3 }, { processName: 5 }, 'junk'],
        },
      },
    })
    expect(await recentApplicationsStore.get()).toEqual([{ processName: 'gedit', lastUsed: 3 }])
  })
})

describe('vKeyboardClick', () => {
  function host(tag: string, props: Record<string, unknown>, value: string | undefined, arg?: string) {
    const onClick = vi.fn()
    const Comp = defineComponent({
      setup() {
        return () =>
          withDirectives(h(tag, { ...props, onClick }, [h('button', { class: 'inner' }, 'x')]), [
            [vKeyboardClick, value, arg],
          ])
      },
    })
    return { wrapper: mount(Comp, { attachTo: document.body }), onClick }
  }

  it('makes an element focusable, gives it a role and a label', () => {
    const { wrapper } = host('div', {}, 'Open macro', 'switch')
    const el = wrapper.element as HTMLElement
    expect(el.getAttribute('tabindex')).toBe('0')
    expect(el.getAttribute('role')).toBe('switch')
    expect(el.getAttribute('aria-label')).toBe('Open macro')
    wrapper.unmount()
  })

  it('sets no role on a table row and clicks it on Enter or Space pressed on itself only', async () => {
    const table = document.createElement('table')
    const tbody = document.createElement('tbody')
    table.appendChild(tbody)
    document.body.appendChild(table)
    const onClick = vi.fn()
    const Row = defineComponent({
      setup: () => () =>
        withDirectives(h('tr', { onClick }, [h('td', [h('button', { class: 'inner' }, 'x')])]), [[vKeyboardClick, '']]),
    })
    const wrapper = mount(Row, { attachTo: tbody })
    const row = wrapper.element as HTMLElement
    expect(row.hasAttribute('role')).toBe(false)
    expect(row.hasAttribute('aria-label')).toBe(false)

    row.querySelector('.inner')!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }))
    expect(onClick).not.toHaveBeenCalled()
    row.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }))
    row.dispatchEvent(new KeyboardEvent('keydown', { key: ' ', bubbles: true }))
    row.dispatchEvent(new KeyboardEvent('keydown', { key: 'a', bubbles: true }))
    expect(onClick).toHaveBeenCalledTimes(2)
    wrapper.unmount()
    table.remove()
  })

  it('keeps an existing role and tabindex', () => {
    const { wrapper } = host('div', { role: 'link', tabindex: '-1' }, undefined)
    expect(wrapper.element.getAttribute('role')).toBe('link')
    expect(wrapper.element.getAttribute('tabindex')).toBe('-1')
    wrapper.unmount()
  })
})

describe('recent macros', () => {
  const macro = (id: string, lastOpened: number | null, extra: Partial<StoredMacro> = {}): StoredMacro => ({
    id,
    name: `Macro ${id}`,
    is_enabled: true,
    updated_at: 100,
    last_opened: lastOpened,
    ...extra,
  })

  it('keeps the opened macros, newest first, at most ten', () => {
    const macros = [macro('a', 5), macro('b', null), macro('c', -1), macro('d', 9), macro('e', 0)]
    expect(pickRecentlyOpened(macros).map((m) => m.id)).toEqual(['d', 'a', 'e'])
    const many = Array.from({ length: 12 }, (_, i) => macro(String(i), i))
    expect(pickRecentlyOpened(many)).toHaveLength(10)
  })

  it('builds a row from a macro and its last run', () => {
    const row = toRecentMacroFile(
      macro('a', 5, {
        shortcut: 'Ctrl+K',
        icon_name: 'StarIcon',
        icon_color: 'red',
        actions_count: 4,
        execution_mode: 'instant',
      }),
      { 'Macro a': 777 },
    )
    expect(row).toEqual({
      id: 'a',
      name: 'Macro a',
      filePath: 'a',
      lastModified: 100,
      lastExecution: 777,
      shortcut: 'Ctrl+K',
      execution_mode: 'instant',
      isEnabled: true,
      iconName: 'StarIcon',
      iconColor: 'red',
      commandCount: 4,
    })
    expect(toRecentMacroFile(macro('b', 1), {})).toMatchObject({ shortcut: null, commandCount: 0 })
    expect('lastExecution' in toRecentMacroFile(macro('b', 1), {})).toBe(false)
  })

  it('loads both sources, survives a failing last-run map, and passes a macro-list failure on', async () => {
    resetRecentMacros()
    vi.spyOn(console, 'error').mockImplementation(() => {})
    shell.handle('get_all_macros', () => [macro('a', 1), macro('b', 2)])
    shell.handle('get_last_execution_by_macro', () => {
      throw 'get_last_execution_by_macro is not available yet'
    })
    let api!: ReturnType<typeof useRecentMacros>
    const wrapper = mount(
      defineComponent({
        setup() {
          api = useRecentMacros()
          return () => h('div')
        },
      }),
    )
    await api.loadRecentMacros()
    expect(api.recentMacroFiles.value.map((r) => r.id)).toEqual(['b', 'a'])
    expect(api.isLoading.value).toBe(false)

    shell.handle('get_all_macros', () => {
      throw { category: 'unknown', message: 'get_all_macros is not available yet' }
    })
    await expect(api.loadRecentMacros()).rejects.toMatchObject({ category: 'unknown' })
    expect(api.isLoading.value).toBe(false)
    wrapper.unmount()
  })
})
