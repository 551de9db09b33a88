import { describe, expect, it } from 'vitest'
import { defineComponent, h, nextTick, ref } from 'vue'
import { mount } from '@vue/test-utils'
import { reloadWhenIdle } from './reloads'

// Each step: 'event' asks for a reload, 'start'/'end' begin and finish a load that is not
// the helper's own (a visit's, another panel's), 'unmount' ends the component.
type Step = 'event' | 'start' | 'end' | 'unmount'
const CASES: { name: string; steps: Step[]; loads: number }[] = [
  { name: 'an event with no load running reloads at once', steps: ['event'], loads: 1 },
  { name: 'an event during a load reloads when that load ends', steps: ['start', 'event', 'end'], loads: 1 },
  { name: 'not before the load ends', steps: ['start', 'event'], loads: 0 },
  { name: 'several events during one load reload once', steps: ['start', 'event', 'event', 'event', 'end'], loads: 1 },
  { name: 'a load that ends with no event asked reloads nothing', steps: ['start', 'end'], loads: 0 },
  {
    name: 'each load with an event in it is followed by one',
    steps: ['start', 'event', 'end', 'start', 'event', 'end'],
    loads: 2,
  },
  { name: 'nothing is reloaded once the component is gone', steps: ['start', 'event', 'unmount', 'end'], loads: 0 },
]

describe('reloadWhenIdle', () => {
  it.each(CASES)('$name', async ({ steps, loads }) => {
    const busy = ref(false)
    let count = 0
    let request = () => {}
    const wrapper = mount(
      defineComponent({
        setup() {
          request = reloadWhenIdle(busy, () => count++)
          return () => h('p')
        },
      }),
    )
    for (const step of steps) {
      if (step === 'event') request()
      else if (step === 'start') busy.value = true
      else if (step === 'end') busy.value = false
      else wrapper.unmount()
      await nextTick()
    }
    expect(count).toBe(loads)
  })
})
