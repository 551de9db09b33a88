import { describe, expect, it } from 'vitest'
import { defineComponent, h, KeepAlive, nextTick, ref, type Component } from 'vue'
import { mount } from '@vue/test-utils'
import { onLeave, onVisit } from './visits'

function visitor(log: string[], name: string): Component {
  return defineComponent({
    name,
    setup() {
      onVisit(
        () => log.push(`show ${name}`),
        () => log.push(`hide ${name}`),
      )
      onLeave(() => log.push(`leave ${name}`))
      return () => h('p', name)
    },
  })
}

// Each step shows one of the two views (or none), kept or built anew each time.
const CASES: { name: string; kept: boolean; steps: ('A' | 'B' | null)[]; log: string[] }[] = [
  {
    name: 'a view built anew: shown on each mounting, hidden on each unmounting',
    kept: false,
    steps: ['A', 'B', 'A', null],
    log: ['show A', 'hide A', 'leave A', 'show B', 'hide B', 'leave B', 'show A', 'hide A', 'leave A'],
  },
  {
    name: 'a kept view: shown once for its mounting and its first activation, then on each return',
    kept: true,
    steps: ['A', 'B', 'A', 'B'],
    log: [
      ...['show A', 'hide A', 'leave A', 'show B', 'hide B', 'leave B', 'show A', 'hide A', 'leave A', 'show B'],
      ...['hide B', 'leave B'],
    ],
  },
  {
    name: 'a kept view unmounted while shown: hidden once',
    kept: true,
    steps: ['A', null],
    log: ['show A', 'hide A', 'leave A'],
  },
]

describe('onVisit', () => {
  it.each(CASES)('$name', async ({ kept, steps, log: expected }) => {
    const log: string[] = []
    const views: Record<string, Component> = { A: visitor(log, 'A'), B: visitor(log, 'B') }
    const shown = ref<'A' | 'B' | null>(steps[0])
    const Host = defineComponent({
      setup() {
        return () => {
          const view = shown.value ? h(views[shown.value]) : null
          return kept ? h(KeepAlive, null, view ? [view] : []) : view
        }
      },
    })
    const wrapper = mount(Host)
    await nextTick()
    for (const step of steps.slice(1)) {
      shown.value = step
      await nextTick()
      await nextTick()
    }
    wrapper.unmount()
    expect(log).toEqual(expected)
  })
})
