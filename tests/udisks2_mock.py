'''A UDisks2 stand-in for the tests: python3-dbusmock objects with the
properties and methods the program reads and calls, on the system bus that
DBUS_SYSTEM_BUS_ADDRESS names.

Parameters (JSON): "volumes", a list of objects with
  block           the block object's name ("sdb1")
  device          its device file ("/dev/loop3")
  mount_point     where it is mounted; "" for none
  mount_points    or a list of them: Unmount takes the last one each time
  drive           the drive object's name ("Card_Reader"); "" for none
  media_removable the drive's MediaRemovable (default true: a card reader)
  ejectable       the drive's Ejectable (default: as media_removable)
  can_power_off   the drive's CanPowerOff
  sibling_id      the drive's SiblingId: drives powered off together share it
  unmount_error   a D-Bus error name that Unmount answers with; "" for none
  eject_error     the same for the drive's Eject, power_off_error for PowerOff
  umount          true: Unmount really unmounts the mount point, as udisksd
                  would; "pretend": answers success and leaves it mounted
  fstab           true: the system's table (Block.Configuration) mounts it
                  at its mount point
  encrypted       true: the block is the unlocked volume of an encrypted
                  block named block + "_locked", which the drive holds and
                  which has Encrypted.Lock

Every call of Unmount, Lock, Eject and PowerOff is kept, in order, with the
object it was made on, and so is GetManagedObjects; org.kestu.Test.Calls
gives them as a(osa{sv}).
'''

import subprocess

import dbus

from dbusmock import mockobject

BUS_NAME = 'org.freedesktop.UDisks2'
MAIN_OBJ = '/org/freedesktop/UDisks2'
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True

BLOCK = 'org.freedesktop.UDisks2.Block'
FILESYSTEM = 'org.freedesktop.UDisks2.Filesystem'
ENCRYPTED = 'org.freedesktop.UDisks2.Encrypted'
DRIVE = 'org.freedesktop.UDisks2.Drive'

CALLS = []


def record(path, method, options):
    CALLS.append((path, method, dbus.Dictionary(options, signature='sv')))


def byte_path(point):
    return dbus.ByteArray(point.encode() + b'\0')


def mount_points(points):
    return dbus.Array([byte_path(p) for p in points], signature='ay')


def answering(path, method, error, message):
    '''A method that records its call and answers with `error` when set.'''
    def handler(self, options):
        record(path, method, options)
        if error:
            raise dbus.exceptions.DBusException(message, name=error)
    return handler


def configuration(volume, points):
    if not volume.get('fstab') or not points:
        return dbus.Array([], signature='(sa{sv})')
    entry = dbus.Dictionary({'fsname': byte_path(volume['device']), 'dir': byte_path(points[0]),
                             'type': byte_path('auto'), 'opts': byte_path('defaults')}, signature='sv')
    return dbus.Array([dbus.Struct(('fstab', entry), signature='sa{sv}')], signature='(sa{sv})')


def add_drive(mock, drive, volume):
    removable = volume.get('media_removable', True)
    mock.AddObject(drive, DRIVE, {
        'CanPowerOff': dbus.Boolean(volume.get('can_power_off', False)),
        'Removable': dbus.Boolean(True),
        'MediaRemovable': dbus.Boolean(removable),
        'Ejectable': dbus.Boolean(volume.get('ejectable', removable)),
        'SiblingId': volume.get('sibling_id', ''),
    }, [])
    obj = mockobject.objects[drive]
    obj.AddMethod(DRIVE, 'Eject', 'a{sv}', '',
                  answering(drive, 'Eject', volume.get('eject_error', ''), 'Error ejecting: not supported'))
    obj.AddMethod(DRIVE, 'PowerOff', 'a{sv}', '',
                  answering(drive, 'PowerOff', volume.get('power_off_error', ''), 'Error powering off'))


def add_volume(mock, volume):
    block = MAIN_OBJ + '/block_devices/' + volume['block']
    drive = MAIN_OBJ + '/drives/' + volume['drive'] if volume.get('drive') else '/'
    points = list(volume.get('mount_points', []))
    if volume.get('mount_point'):
        points = [volume['mount_point']] + points
    backing = '/'
    if volume.get('encrypted'):
        backing = block + '_locked'
        mock.AddObject(backing, BLOCK, {
            'Device': byte_path('/dev/sdz9'),
            'Drive': dbus.ObjectPath(drive),
            'CryptoBackingDevice': dbus.ObjectPath('/'),
            'IdType': 'crypto_LUKS',
        }, [])
        mockobject.objects[backing].AddProperties(ENCRYPTED, {'CleartextDevice': dbus.ObjectPath(block)})
        mockobject.objects[backing].AddMethod(ENCRYPTED, 'Lock', 'a{sv}', '',
                                              answering(backing, 'Lock', '', ''))
    mock.AddObject(block, BLOCK, {
        'Device': byte_path(volume['device']),
        # An unlocked volume is a mapping of its own, on no drive.
        'Drive': dbus.ObjectPath('/' if volume.get('encrypted') else drive),
        'CryptoBackingDevice': dbus.ObjectPath(backing),
        'IdType': 'vfat',
        'Configuration': configuration(volume, points),
    }, [])
    obj = mockobject.objects[block]
    obj.AddProperties(FILESYSTEM, {'MountPoints': mount_points(points)})

    def unmount(self, options):
        record(block, 'Unmount', options)
        error = volume.get('unmount_error', '')
        if error:
            raise dbus.exceptions.DBusException('Error unmounting ' + volume['device'] + ': target is busy',
                                                name=error)
        if not points:
            raise dbus.exceptions.DBusException('Not mounted', name='org.freedesktop.UDisks2.Error.NotMounted')
        if volume.get('umount') == 'pretend':
            return
        point = points.pop()
        if volume.get('umount'):
            subprocess.run(['umount', point], check=True)
        self.Set(FILESYSTEM, 'MountPoints', mount_points(points))

    obj.AddMethod(FILESYSTEM, 'Unmount', 'a{sv}', '', unmount)
    if drive != '/' and drive not in mockobject.objects:
        add_drive(mock, drive, volume)


def load(mock, parameters):
    mock.AddObject(MAIN_OBJ + '/Manager', 'org.freedesktop.UDisks2.Manager', {'Version': '2.9.4'}, [])
    for volume in parameters.get('volumes', []):
        add_volume(mock, volume)

    def managed_objects(self):
        record(MAIN_OBJ, 'GetManagedObjects', {})
        return {dbus.ObjectPath(k): o.props for k, o in mockobject.objects.items() if k.startswith(MAIN_OBJ + '/')}

    mock.AddMethod(mockobject.OBJECT_MANAGER_IFACE, 'GetManagedObjects', '', 'a{oa{sa{sv}}}', managed_objects)
    mock.AddMethod('org.kestu.Test', 'Calls', '', 'a(osa{sv})',
                   lambda self: dbus.Array([(dbus.ObjectPath(p), m, o) for p, m, o in CALLS],
                                           signature='(osa{sv})'))
