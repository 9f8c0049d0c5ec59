 --Ф-Ф---љФ--Ф--ФљФ-ФФ--Ф-љФ--Ф--љ---Ф-Ф--ФљФ----Ф-Ф--љ-Ф-Ф---Фљ--Ф---ФљФ--ФФ

                                ansi is alive
                          ascii, rip and vga, too! 

                                           пм  мп
   ллл    млл  мллллллллллм  ллл         ллл    ллл  мллллллллм  лллллллллм
   ллл  мллп   ллл      ллл  ллл         ллл    ллл  ллл    ллл  ллл    ллл
   лллмллп     ллл      ллл  ллл         ллл    ллл  лллммммллл  лллммммллп
   лллпллм     ллл      ллл  ллл         пллм  мллп  лллппппллл  лллппппллм
   ллл  пллм   ллл      ллл  ллл          пллммллп   ллл    ллл  ллл    ллл
   ллл    плл  пллллллллллп  лллллллллп     пллп     ллл    ллл  ллл    ллл
           м мм ммм мммм ммммм мммммм ммммммм мммммммм ммммммммм мммммммммм

                        ..%  kolvar productions  %..

                          њљЉ application form Њљњ

 к-Ф-Ф---љФ--Ф--ФљФ-ФФ--Ф-љФ--Ф--љ---Ф-Ф--ФљФ----Ф-Ф--љ-Ф-Ф---Фљ--Ф---ФљФ--ФП
 | SysOp General Info                                                       |
 Р-Ф-Фљ-Ф----Ф-Ф-љ-Ф-Ф-Ф-љ--Ф-Ф---Ф-љ--Ф-Ф--љФ-Ф--Ф--Ф--љФ--Фљ--Ф---Ф-ФФљ--Фй

      Your handle: Zed
  2-letter abbrev: TB
        Real name: 
              Age: 
        Sex (M/F): 
   Street address: 
      City, State: 
          Country: 
       Data phone: 
      Voice phone: 
         Homepage: 
        E-Mail(s): 
                   

 к-Ф-Ф---љФ--Ф--ФљФ-ФФ--Ф-љФ--Ф--љ---Ф-Ф--ФљФ----Ф-Ф--љ-Ф-Ф---Фљ--Ф---ФљФ--ФП
 | Board Information                                                        |
 Р-Ф-Фљ-Ф----Ф-Ф-љ-Ф-Ф-Ф-љ--Ф-Ф---Ф-љ--Ф-Ф--љФ-Ф--Ф--Ф--љФ--Фљ--Ф---Ф-ФФљ--Фй

       Board name: 
      Board phone: 
       Open hours: 
      Board affs.: 
     and position  
                   
                   
  Have ldcallers?: 
  Some cool users: 
                   
                   
                   
                   

 к-Ф-Ф---љФ--Ф--ФљФ-ФФ--Ф-љФ--Ф--љ---Ф-Ф--ФљФ----Ф-Ф--љ-Ф-Ф---Фљ--Ф---ФљФ--ФП
 | More Board Information                                                   |
 Р-Ф-Фљ-Ф----Ф-Ф-љ-Ф-Ф-Ф-љ--Ф-Ф---Ф-љ--Ф-Ф--љФ-Ф--Ф--Ф--љФ--Фљ--Ф---Ф-ФФљ--Фй

  Board Type (Art/Hacker/Anarchy): 
       Board Manager (PCB/OBV/RA): 
 
  What are the coolest things you: 
               have on your board  
                                   
                                   
                                   
                                   
                                   
                                   
                                   
                                   

 к-Ф-Ф---љФ--Ф--ФљФ-ФФ--Ф-љФ--Ф--љ---Ф-Ф--ФљФ----Ф-Ф--љ-Ф-Ф---Фљ--Ф---ФљФ--ФП
 | Final Comments                                                           |
 Р-Ф-Фљ-Ф----Ф-Ф-љ-Ф-Ф-Ф-љ--Ф-Ф---Ф-љ--Ф-Ф--љФ-Ф--Ф--Ф--љФ--Фљ--Ф---Ф-ФФљ--Фй

  Now, explain why do you want to join KOlVAR.
  Also tell some references and make any comments here.
  
  
  
  
  
  
  
  
  
  
  

 к-Ф-Ф---љФ--Ф--ФљФ-ФФ--Ф-љФ--Ф--љ---Ф-Ф--ФљФ----Ф-Ф--љ-Ф-Ф---Фљ--Ф---ФљФ--ФП
 | Final Considerations!                                                    |
 Р-Ф-Фљ-Ф----Ф-Ф-љ-Ф-Ф-Ф-љ--Ф-Ф---Ф-љ--Ф-Ф--љФ-Ф--Ф--Ф--љФ--Фљ--Ф---Ф-ФФљ--Фй

  Now, you've got to:
  1. Create a .ZIP (or ARJ) file. This ZIP file should contain:
     1. This text file (tb-kvr.app)
     2. Samples of your artwork. You should provide solid samples in the
        skills you're applying for - something like 5 files for each class.
        Please note that the artwork must show your skills, NOT only in
        doing a certain style of art, but also in creating different stuff
        with the same quality. Please consider that your aproval depends of
        your ability to be creative, and not only of the works you've made.
        Although there's a limit of at least 5 files for samples, there's no
        limit of how much files can be sent in the pack. ;-) Send as much
        files as you wish, IF you think it is necessary.
        ў If you are applying your board, send your board welcome files,
          some menus, affiliation logos, etc.
  2. Send this ZIP file to KOLVAR PRODUCTIONS, attached (or uuencoded) in an
        e-mail message. This message should be sent to:

        apply@kolvar.example (preferred)

        If you have some problem, send message to:
        talbrisk@kolvar.example or to
        staff@kolvar.example

  NOTE that the act of sending this file to us does NOT make you a
  KOLVAR member! You still have to be accepted in the group!
  IF SO, you'll be notified.

  Thanks for filling in the form and by considering of joining KOLVAR!

  - Talbrisk

 
 Date: 12-12-2026                                              Time: 21:01:43
 --Ф--Ф-Ф--Ф--Ф--Ф--Ф-Ф--Ф-Ф----Ф-Ф--Ф-Ф-Ф---Ф---Ф---Ф-Ф--Ф-Ф--Ф--Ф--Ф-Ф-Ф--Ф
